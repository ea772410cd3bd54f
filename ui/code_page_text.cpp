#include "code_page_text.h"

namespace ui {

QString CodePageText(maf::CodePage code_page) {
  const char16_t* text = nullptr;
  switch (code_page.number()) {
    case 1250:
      text = u"Windows-1250 (Центральная Европа)";
      break;
    case 1251:
      text = u"Windows-1251 (кириллица)";
      break;
    case 1252:
      text = u"Windows-1252 (Западная Европа)";
      break;
    case 1253:
      text = u"Windows-1253 (греческий)";
      break;
    case 1254:
      text = u"Windows-1254 (турецкий)";
      break;
    case 1255:
      text = u"Windows-1255 (иврит)";
      break;
    case 1256:
      text = u"Windows-1256 (арабский)";
      break;
    case 1257:
      text = u"Windows-1257 (Прибалтика)";
      break;
    case 1258:
      text = u"Windows-1258 (вьетнамский)";
      break;
    case 866:
      text = u"CP866 (кириллица DOS)";
      break;
    case 874:
      text = u"Windows-874 (тайский)";
      break;
    case 932:
      text = u"Shift_JIS (японский)";
      break;
    case 936:
      text = u"GBK (китайский упрощённый)";
      break;
    case 949:
      text = u"Windows-949 (корейский)";
      break;
    case 950:
      text = u"Big5 (китайский традиционный)";
      break;
    default:
      return QStringLiteral("Кодовая страница %1").arg(code_page.number());
  }
  return QString::fromUtf16(text);
}

}  // namespace ui
