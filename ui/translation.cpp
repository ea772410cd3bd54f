/*
 * Looks up the UTF-8 form of `text`, since translate takes bytes.
 */
#include "translation.h"

#include <QCoreApplication>

namespace ui {

QString Translated(const char* context, const char16_t* text) {
  return QCoreApplication::translate(context, QString::fromUtf16(text).toUtf8().constData());
}

}  // namespace ui
