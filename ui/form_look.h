// The look the program's windows share.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QAction;

namespace ui {

// Tahoma at 8 points (11 pixels; the nearest font where Tahoma is missing),
// the face colour of buttons as background, a client area of `client_size`,
// placed in the centre of the screen.
void ApplyFormLook(QWidget* form, QSize client_size);

// A tooltip of `text` followed by the keys of `action`, as the desktop writes
// them: "Открыть архив (Ctrl+O)".
QString WithShortcut(const QString& text, const QAction* action);

}  // namespace ui
