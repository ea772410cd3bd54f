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
};

}  // namespace ui
