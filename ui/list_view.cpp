#include "list_view.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "dropped_files.h"

namespace ui {
namespace {

// Where a row keeps the number its text begins with, for sorting.
constexpr int kNumberRole = Qt::UserRole + 1;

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

// A row that sorts by number where it has one ("9 bytes" before
// "10 bytes"), and otherwise by its text as the user's language orders it.
class Row : public QTreeWidgetItem {
 public:
  explicit Row(const QStringList& texts) : QTreeWidgetItem(texts, UserType) {
    setFlags(flags() | Qt::ItemIsEditable);
  }

  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    const QVariant number = data(column, kNumberRole);
    const QVariant other_number = other.data(column, kNumberRole);
    if (number.isValid() && other_number.isValid()) {
      return number.toLongLong() < other_number.toLongLong();
    }
    return QString::localeAwareCompare(text(column), other.text(column)) < 0;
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
  header()->setSectionsClickable(false);
  header()->setSortIndicatorShown(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(selection_mode);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegate(new CaptionDelegate(this));
  // Drops go to the window around the list unless the list takes them.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
}

QTreeWidgetItem* ReportListView::AddRow(const QStringList& texts) {
  AddRows({texts});
  return topLevelItem(topLevelItemCount() - 1);
}

void ReportListView::AddRows(const QList<QStringList>& rows) {
  QList<QTreeWidgetItem*> items;
  items.reserve(rows.size());
  for (const QStringList& texts : rows) {
    auto* item = new Row(texts);
    if (numeric_column_ >= 0) {
      // The number is set before the row joins the list, where each change
      // of a row would be announced to the view.
      bool ok = false;
      const qlonglong number = texts.value(numeric_column_).section(u' ', 0, 0).toLongLong(&ok);
      if (ok) item->setData(numeric_column_, kNumberRole, number);
    }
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

void ReportListView::SetSortable(int numeric_column) {
  numeric_column_ = numeric_column;
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &ReportListView::SortBy);
}

void ReportListView::SortBy(int column) {
  sort_order_ = column == sort_column_ && sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder;
  sort_column_ = column;
  header()->setSortIndicatorShown(true);
  // Stable: rows that sort alike keep the order they were added in.
  sortItems(column, sort_order_);
}

void ReportListView::RemoveAllRows() {
  clear();
  sort_column_ = -1;
  sort_order_ = Qt::AscendingOrder;
  header()->setSortIndicatorShown(false);
}

void ReportListView::AcceptFileDrops(std::function<bool(const QStringList&)> accepts,
                                     std::function<void(const QStringList&)> dropped) {
  drop_accepts_ = std::move(accepts);
  dropped_ = std::move(dropped);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

void ReportListView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void ReportListView::dragMoveEvent(QDragMoveEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (!drop_accepts_ || files.isEmpty() || !drop_accepts_(files)) {
    event->ignore();
    return;
  }
  AcceptAsCopy(event);
}

void ReportListView::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (!drop_accepts_ || files.isEmpty() || !drop_accepts_(files) || !AcceptAsCopy(event)) {
    event->ignore();
    return;
  }
  // Handled once the drop is over: a message box inside it would keep the
  // program the files came from waiting for the drop to end.
  QMetaObject::invokeMethod(
      this, [this, files] { dropped_(files); }, Qt::QueuedConnection);
}

}  // namespace ui
