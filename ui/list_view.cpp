#include "list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <algorithm>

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

void ReportListView::AddRows(const QList<QStringList>& rows) {
  QList<QTreeWidgetItem*> items;
  items.reserve(rows.size());
  for (const QStringList& texts : rows) {
    auto* item = new QTreeWidgetItem(texts);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    items.append(item);
  }
  addTopLevelItems(items);
}

void ReportListView::RemoveRows(QList<int> remove) {
  if (remove.isEmpty()) return;
  std::sort(remove.begin(), remove.end());
  // Taking rows out one by one moves the rest of the list each time; taking
  // them all and putting back the kept ones costs one pass.
  QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
  QList<QTreeWidgetItem*> kept;
  kept.reserve(items.size());
  auto next = remove.cbegin();
  for (int row = 0; row < items.size(); ++row) {
    if (next != remove.cend() && *next == row) {
      delete items[row];
      while (next != remove.cend() && *next == row) ++next;
    } else {
      kept.append(items[row]);
    }
  }
  addTopLevelItems(kept);
}

QList<int> ReportListView::SelectedRows() const {
  // Read from the selection's ranges: QItemSelectionModel::selectedRows()
  // checks each row against those found before, which is slow for long
  // selections.
  QList<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.append(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace ui
