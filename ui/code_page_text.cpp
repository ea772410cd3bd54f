#include "code_page_text.h"

#include <QCoreApplication>

#include "translation.h"

namespace ui {
namespace {

struct Named {
  unsigned number;
  const char16_t* text;
};

constexpr Named kNames[] = {
    {1250, u"Windows-1250 (Центральная Европа)"},
    {1251, u"Windows-1251 (кириллица)"},
    {1252, u"Windows-1252 (Западная Европа)"},
    {1253, u"Windows-1253 (греческий)"},
    {1254, u"Windows-1254 (турецкий)"},
    {1255, u"Windows-1255 (иврит)"},
    {1256, u"Windows-1256 (арабский)"},
    {1257, u"Windows-1257 (Прибалтика)"},
    {1258, u"Windows-1258 (вьетнамский)"},
    {866, u"CP866 (кириллица DOS)"},
    {874, u"Windows-874 (тайский)"},
    {932, u"Shift_JIS (японский)"},
    {936, u"GBK (китайский упрощённый)"},
    {949, u"Windows-949 (корейский)"},
    {950, u"Big5 (китайский традиционный)"},
};

}  // namespace

QString CodePageText(maf::CodePage code_page) {
  for (const Named& named : kNames) {
    if (named.number == code_page.number()) return Translated("ui", named.text);
  }
  return QCoreApplication::translate("ui", "Кодовая страница %1").arg(code_page.number());
}

}  // namespace ui
