#include "form_look.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace ui {

void ApplyFormLook(QWidget* form, QSize client_size) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  form->setFont(font);

  QPalette palette = form->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  form->setPalette(palette);
  form->setAutoFillBackground(true);

  form->resize(client_size);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), client_size);
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
  }
}

}  // namespace ui
