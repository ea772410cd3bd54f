// The box "О программе": the program's name, version, what it is for and
// its license.
#pragma once

class QWidget;

namespace ui {

// The version the program is built as (the project's).
const char* ProgramVersion();

// Shows the box over `parent`, modal.
void ShowAbout(QWidget* parent);

}  // namespace ui
