/*
 * Shows a table model as a flat list with whole rows selected. The described column widths are
 * kept in `widths_`, and the window's extra width goes to one growing column as `grown_`;
 * SaveState stores the header's state together with `grown_`, so that RestoreState can take that
 * share back out. Sorting goes through the model's sort and the header's indicator, and SetSort,
 * SortBy and ForgetSort keep the sort fields in line with both. Tooltips are built in
 * viewportEvent. File drops are refused until AcceptFileDrops gives the callbacks.
 */
#include "report_view.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "dropped_files.h"

namespace ui {

ReportView::ReportView(QAbstractItemView::SelectionMode selection_mode, QWidget* parent)
    : QTreeView(parent) {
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
  // Long texts lose their middle, so that a path keeps its file name.
  setTextElideMode(Qt::ElideMiddle);
  // Drops go to the window around the list unless the list takes them.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
}

void ReportView::SetColumnWidths(const QList<int>& widths) {
  widths_ = widths;
  for (int i = 0; i < widths.size(); ++i) setColumnWidth(i, widths[i]);
}

int ReportView::GrowingColumn() const {
  const int last = static_cast<int>(widths_.size()) - 1;
  // A growing column of -1, or one beyond the widths, means the last one.
  return growing_column_ >= 0 && growing_column_ <= last ? growing_column_ : last;
}

void ReportView::FitGrowingColumn(int window_width, int described_width) {
  if (widths_.isEmpty()) return;
  const int column = GrowingColumn();
  // Example: window 900, described 800, growing column 300 gives 400 with `grown_` 100; a narrower
  // window gives 0, so the column never goes below its described width.
  grown_ = std::max(0, window_width - described_width);
  setColumnWidth(column, widths_[column] + grown_);
}

namespace {

// Marks the states of ReportView::SaveState, and their layout.
constexpr quint32 kStateMark = 0x5256'0001;

}  // namespace

QByteArray ReportView::SaveState() const {
  QByteArray state;
  QDataStream out(&state, QIODevice::WriteOnly);
  // `grown_` is stored so that RestoreState can subtract it from the growing column's saved width.
  out << kStateMark << header()->saveState() << qint32{grown_};
  return state;
}

bool ReportView::RestoreState(const QByteArray& state) {
  QDataStream in(state);
  quint32 mark = 0;
  QByteArray header_state;
  qint32 grown = 0;
  in >> mark >> header_state >> grown;
  // The header is restored only after the other checks pass, and SetColumnWidths must have been
  // called first, otherwise the state is refused.
  if (in.status() != QDataStream::Ok || mark != kStateMark || grown < 0 || widths_.isEmpty() ||
      !header()->restoreState(header_state)) {
    return false;
  }
  for (int i = 0; i < widths_.size(); ++i) {
    // Example: a saved width of 450 with `grown` 100 gives 350 at the described size; the current
    // `grown_` is then added back, and no width falls below the header's minimum.
    const int width = header()->sectionSize(i) - (i == GrowingColumn() ? grown : 0);
    widths_[i] = std::max(header()->minimumSectionSize(), width);
    setColumnWidth(i, widths_[i] + (i == GrowingColumn() ? grown_ : 0));
  }
  // The sort comes from the restored header: a hidden indicator means the model's own order.
  SetSort(header()->isSortIndicatorShown() ? header()->sortIndicatorSection() : -1,
          header()->sortIndicatorOrder());
  return true;
}

void ReportView::SetSort(int column, Qt::SortOrder order) {
  // With no model, or a column the model lacks, the list goes back to the model's own order.
  if (column < 0 || model() == nullptr || column >= model()->columnCount()) {
    ForgetSort();
    return;
  }
  sort_column_ = column;
  sort_order_ = order;
  header()->setSortIndicator(column, order);
  header()->setSortIndicatorShown(true);
  model()->sort(column, order);
}

bool ReportView::TextCut(const QModelIndex& index) const {
  if (!index.isValid() || index.data(Qt::DisplayRole).toString().isEmpty()) return false;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The cell counts as cut when the delegate wants more width than the column has.
  return itemDelegateForIndex(index)->sizeHint(option, index).width() > columnWidth(index.column());
}

bool ReportView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      const QString shown = index.data(Qt::DisplayRole).toString();
      QString whole = index.data(kWholeTextRole).toString();
      // The whole text is shown only when it differs from the display text; otherwise the display
      // text itself, and only when it is cut.
      if (whole.isEmpty() || whole == shown) whole = TextCut(index) ? shown : QString();
      const QString tip = index.data(Qt::ToolTipRole).toString();
      // The whole text comes first and the model's tooltip on the line below; with neither, any
      // tooltip showing is hidden.
      const QString text = whole.isEmpty() ? tip : tip.isEmpty() ? whole : whole + u'\n' + tip;
      if (text.isEmpty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
      }
      // The event is taken even when nothing is shown, so the base class adds no tooltip of its
      // own.
      return true;
    }
  }
  return QTreeView::viewportEvent(event);
}

void ReportView::SetSortable() {
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &ReportView::SortBy);
}

void ReportView::SortBy(int column) {
  // A second click on the ascending column turns it descending; a click on any other column starts
  // ascending.
  sort_order_ = column == sort_column_ && sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder;
  sort_column_ = column;
  header()->setSortIndicator(column, sort_order_);
  header()->setSortIndicatorShown(true);
  model()->sort(column, sort_order_);
}

void ReportView::ForgetSort() {
  sort_column_ = -1;
  sort_order_ = Qt::AscendingOrder;
  header()->setSortIndicatorShown(false);
  // Column -1 asks the model for its own order.
  if (model() != nullptr) model()->sort(-1);
}

void ReportView::AcceptFileDrops(std::function<bool(const QStringList&)> accepts,
                                 std::function<void(const QStringList&)> dropped) {
  drop_accepts_ = std::move(accepts);
  dropped_ = std::move(dropped);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // The files go to the list as a whole, so no place among the rows is marked.
  setDropIndicatorShown(false);
}

void ReportView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void ReportView::dragMoveEvent(QDragMoveEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  // Checked on each move, so `accepts` can change its answer during one drag.
  if (!drop_accepts_ || files.isEmpty() || !drop_accepts_(files)) {
    event->ignore();
    return;
  }
  AcceptAsCopy(event);
}

void ReportView::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  // The same checks are made again at the drop; the files are then handed over later by a queued
  // call.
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
