// A list in report style over a table model: rows under column titles, whole
// rows selected, editing as the model allows (the caption only). It can sort
// through its model when a column title is clicked, take files dropped on it,
// and let one of its columns grow with the window. A text cut short in its
// cell shows whole as a tooltip; a cell that stands for more than it shows
// (kWholeTextRole) shows that, and the model's own tooltip below it.
#pragma once

#include <QList>
#include <QStringList>
#include <QTreeView>
#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace ui {

// The whole text that a cell stands for, where its display shows only part
// of it (a member's stored name behind its display name): the cell's
// tooltip, before the tooltip the model gives.
inline constexpr int kWholeTextRole = Qt::UserRole + 2;

class ReportView : public QTreeView {
  Q_OBJECT

 public:
  ReportView(QAbstractItemView::SelectionMode selection_mode, QWidget* parent = nullptr);

  // The columns' widths at the window's described size.
  void SetColumnWidths(const QList<int>& widths);

  // The column that takes up a change of the window's width: the last one
  // unless set.
  void SetGrowingColumn(int column) { growing_column_ = column; }
  // The growing column gets the width the window has beyond
  // `described_width`, so that the list's columns grow with the window and
  // stay as described at its described size.
  void FitGrowingColumn(int window_width, int described_width);
  // True when the text of `index` does not fit in its cell.
  bool TextCut(const QModelIndex& index) const;

  // Lets a click on a column title sort the rows by that column through the
  // model, a second click the other way round.
  void SetSortable();
  // Shows the rows in the model's own order again, until a title is clicked.
  void ForgetSort();
  // Sorts by `column` as a click on its title does: ascending, or the other
  // way round when it is the column sorted by already.
  void SortBy(int column);
  // The column the rows are sorted by; -1 for the model's own order.
  int SortColumn() const { return sort_column_; }
  Qt::SortOrder SortOrder() const { return sort_order_; }
  // Sorts by `column` in `order`; -1 is the model's own order.
  void SetSort(int column, Qt::SortOrder order);

  // The columns' widths and the sort order, to be given back by
  // RestoreState in a later run.
  QByteArray SaveState() const;
  // Takes back what SaveState gave: the columns' widths at the described
  // size (the growing column's share of a larger window is not kept, it
  // comes from the window's size) and the sort order, applied to the model.
  // False, with nothing changed, for a state that is not one.
  bool RestoreState(const QByteArray& state);

  // Takes drags of local files: `accepts` tells whether the files may be
  // dropped now, `dropped` receives them. A drop copies; it never asks the
  // source to move or delete its files.
  void AcceptFileDrops(std::function<bool(const QStringList&)> accepts,
                       std::function<void(const QStringList&)> dropped);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  int GrowingColumn() const;
  QList<int> widths_;
  int growing_column_ = -1;  // the last
  int sort_column_ = -1;     // none: the model's own order
  int grown_ = 0;            // what the growing column has beyond its width
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
  std::function<bool(const QStringList&)> drop_accepts_;
  std::function<void(const QStringList&)> dropped_;
};

}  // namespace ui
