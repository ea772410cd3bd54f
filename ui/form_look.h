// The look the program's windows share.
#pragma once

#include <QSize>
#include <QWidget>

namespace ui {

// Tahoma at 8 points (11 pixels; the nearest font where Tahoma is missing),
// the face colour of buttons as background, a client area of `client_size`,
// placed in the centre of the screen.
void ApplyFormLook(QWidget* form, QSize client_size);

}  // namespace ui
