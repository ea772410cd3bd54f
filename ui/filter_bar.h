// A bar above the main window's list that narrows it to the members whose
// names or folders hold what is typed. It shows only while filtering, so
// that the window keeps its described layout otherwise: Ctrl+F shows it,
// Escape in its field clears it, hides it and goes back to the list.
#pragma once

#include <QWidget>

class QLineEdit;

namespace ui {

class FilterBar : public QWidget {
  Q_OBJECT

 public:
  explicit FilterBar(QWidget* parent = nullptr);

  QLineEdit* Field() const { return field_; }
  // Shows the bar and puts the cursor in its field, its text selected.
  void Start();
  // Empties the field and hides the bar; `back_to` gets the focus.
  void Stop(QWidget* back_to);

 signals:
  // The text to filter by has changed; empty: no filter.
  void TextChanged(const QString& text);
  // Escape was pressed in the field.
  void Escaped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_;
};

}  // namespace ui
