/*
 * Names a code page with the known text, translated, or else a numbered fallback.
 */
#include "code_page_text.h"

#include <QCoreApplication>

#include "app/texts.h"
#include "translation.h"

namespace ui {

QString CodePageText(maf::CodePage code_page) {
  if (const char16_t* known = app::KnownCodePageText(code_page)) return Translated("ui", known);
  return QCoreApplication::translate("ui", "Кодовая страница %1").arg(code_page.number());
}

}  // namespace ui
