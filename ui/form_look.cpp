/*
 * Gives a window the shared look: an 11-pixel Tahoma font, a background painted in the button
 * colour, a given size and a place centred in the primary screen's available area. It also builds
 * tooltip text from a menu caption and the shortcuts of an action.
 */
#include "form_look.h"

#include <QAction>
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

QString WithShortcut(const QString& text, const QAction* action) {
  QStringList keys;
  for (const QKeySequence& shortcut : action->shortcuts()) {
    keys << shortcut.toString(QKeySequence::NativeText);
  }
  // The letter marks of a menu's text are not shown in a tooltip.
  QString shown = text;
  // Doubled ampersands are parked as \x1f so that removing the single marks keeps them: "Save &&
  // E&xit" becomes "Save \x1f Exit" and then "Save & Exit".
  shown.replace(QStringLiteral("&&"), QStringLiteral("\x1f")).remove(u'&').replace(u'\x1f', u'&');
  if (keys.isEmpty()) return shown;
  return shown + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + u')';
}

}  // namespace ui
