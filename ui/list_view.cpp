#include "list_view.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace ui {
namespace {

// Opens an editor for the caption column only; the other texts of a row
// describe the file and are not the user's to change.
class CaptionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    if (index.column() != 0) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
};

}  // namespace

ReportListView::ReportListView(const QList<Column>& columns,
                               QAbstractItemView::SelectionMode selection_mode, QWidget* parent)
    : QTreeWidget(parent) {
  setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const Column& column : columns) titles << column.title;
  setHeaderLabels(titles);
  for (int i = 0; i < columns.size(); ++i) setColumnWidth(i, columns[i].width);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(selection_mode);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegate(new CaptionDelegate(this));
}

QTreeWidgetItem* ReportListView::AddRow(const QStringList& texts) {
  auto* item = new QTreeWidgetItem(this, texts);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  return item;
}

}  // namespace ui
