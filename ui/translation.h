// The windows' texts in the language chosen at start-up. The source texts,
// in the code, are Russian; Qt Linguist's catalogues turn them into another
// language.
#pragma once

#include <QString>

namespace ui {

// `text`, a char16_t constant the windows show (and tests compare), in the
// language of the installed catalogues; `context` is the one its entry is
// under in them. Each such constant is listed for lupdate in
// translated_constants.cpp.
QString Translated(const char* context, const char16_t* text);

}  // namespace ui
