// A list in report style: rows of texts under column titles, whole rows
// selected, and only a row's caption (its first text) editable in place.
#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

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
  void AddRows(const QList<QStringList>& rows);

  // Removes the rows whose numbers `remove` holds (in any order) in one pass
  // over the list, however many they are.
  void RemoveRows(QList<int> remove);

  // The numbers of the selected rows, ascending.
  QList<int> SelectedRows() const;
};

}  // namespace ui
