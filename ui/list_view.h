// A list in report style: rows of texts under column titles, whole rows
// selected, and only a row's caption (its first text) editable in place.
// It can sort its rows by a column for the eye, and take files dropped on it.
#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace ui {

struct Column {
  QString title;
  int width;
};

class ReportListView : public QTreeWidget {
  Q_OBJECT

 public:
  ReportListView(const QList<Column>& columns, QAbstractItemView::SelectionMode selection_mode,
                 QWidget* parent = nullptr);

  // Appends a row of `texts`, one per column.
  QTreeWidgetItem* AddRow(const QStringList& texts);

  // Appends many rows at once: one change of the list, not one per row.
  // Rows are appended at the end also while the list is sorted.
  void AddRows(const QList<QStringList>& rows);

  // Removes the rows whose numbers `remove` holds (in any order) in one pass
  // over the list, however many they are.
  void RemoveRows(QList<int> remove);

  // The numbers of the selected rows, ascending.
  QList<int> SelectedRows() const;

  // Lets a click on a column title sort the rows by that column, a second
  // click the other way round. Texts of `numeric_column` start with a number
  // ("10 bytes") and sort by it. Sorting only rearranges what is shown.
  void SetSortable(int numeric_column);

  // Removes every row and forgets the sort: the rows added next show in the
  // order they are added, until a column title is clicked again.
  void RemoveAllRows();

  // Takes drags of local files: `accepts` tells whether the files may be
  // dropped now, `dropped` receives them. A drop copies; it never asks the
  // source to move or delete its files.
  void AcceptFileDrops(std::function<bool(const QStringList&)> accepts,
                       std::function<void(const QStringList&)> dropped);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SortBy(int column);

  int numeric_column_ = -1;
  int sort_column_ = -1;  // none: the rows show in the order they were added
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
  std::function<bool(const QStringList&)> drop_accepts_;
  std::function<void(const QStringList&)> dropped_;
};

}  // namespace ui
