/*
 * Builds a strip that starts hidden and holds a labelled line edit. Each text change of the edit
 * is passed on as TextChanged. An Escape pressed in the edit is caught and sent as Escaped. Start
 * shows the strip with the edit focused and its text selected. Stop empties the edit, which sends
 * TextChanged with empty text when it held any, and then hides the strip.
 */
#include "filter_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace ui {

FilterBar::FilterBar(QWidget* parent) : QWidget(parent), field_(new QLineEdit(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(tr("&Фильтр:"), this);
  label->setBuddy(field_);
  field_->setObjectName(QStringLiteral("FilterField"));
  field_->setPlaceholderText(tr("Часть имени или папки"));
  field_->setClearButtonEnabled(true);
  field_->setAccessibleName(tr("Фильтр списка"));
  field_->installEventFilter(this);
  layout->addWidget(label);
  layout->addWidget(field_, 1);
  connect(field_, &QLineEdit::textChanged, this, &FilterBar::TextChanged);
  hide();
}

void FilterBar::Start() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FilterBar::Stop(QWidget* back_to) {
  field_->clear();
  hide();
  if (back_to != nullptr) back_to->setFocus(Qt::OtherFocusReason);
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    emit Escaped();
    // Returning true consumes the key, so the edit never handles this Escape itself.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ui
