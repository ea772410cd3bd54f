// The names the windows give the code pages stored names can be read in.
#pragma once

#include <QString>

#include "maf/codepage.h"

namespace ui {

// "Windows-1251 (кириллица)", "CP866 (кириллица DOS)": the code page's usual
// name and what it is for; "Кодовая страница N" for one the program knows
// no more of.
QString CodePageText(maf::CodePage code_page);

}  // namespace ui
