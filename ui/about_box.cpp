/*
 * Shows a modal about box with the program's name and build version, a translated description and
 * licence line, and the application's window icon when one is set.
 */
#include "about_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0"
#endif

namespace ui {

const char* ProgramVersion() { return QUORVEL_VERSION; }

void ShowAbout(QWidget* parent) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::translate("ui", "О программе"),
                  QStringLiteral("Quorvel ") + QString::fromLatin1(ProgramVersion()),
                  QMessageBox::Ok, parent);
  box.setInformativeText(QCoreApplication::translate("ui",
                                                     "Упаковщик файлов в архивы MAF.\n\n"
                                                     "Распространяется по лицензии MIT.\n"
                                                     "Copyright (c) 2026 Quorvel Developers"));
  // Without a window icon, the box keeps NoIcon instead of showing an empty pixmap.
  if (!QApplication::windowIcon().isNull()) {
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
  }
  // exec blocks until the box is dismissed; the box lives on the stack and is gone once this
  // returns.
  box.exec();
}

}  // namespace ui
