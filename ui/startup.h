// What start-up does beside creating the windows: the windows' language
// (Russian, or English on an English system) with Qt's own texts in it, and
// the signals that join the two windows, neither of which knows the other.
#pragma once

#include <QStringList>

class QCoreApplication;

namespace unit1 {
class TForm1;
}
namespace unit2 {
class TForm2;
}

namespace startup {

// The languages the windows speak. Russian is the one of the texts in the
// code and the default.
enum class Language { kRussian, kEnglish };

// The language for a system whose user-interface languages are, most wanted
// first, `ui_languages` (as QLocale::uiLanguages gives them): English when
// the first is English, Russian for any other.
Language WindowsLanguage(const QStringList& ui_languages);

// Installs the windows' catalogue for `language` (built into the program)
// and Qt's own translation for it (Debian's qt6-translations-l10n), so that
// the standard dialogs and message-box buttons speak the same language;
// replaces what an earlier call installed. Windows made afterwards speak
// it. Returns false when Qt's translation is needed but not installed; Qt's
// English stays then.
bool LoadTranslations(QCoreApplication& application, Language language);

// LoadTranslations for Russian, whatever the system's language.
bool LoadQtTranslations(QCoreApplication& application);

// The main window's add-files button shows the packer window modally; an
// archive the packer has written becomes the main window's open archive;
// "add files to this archive" shows the packer window for appending to the
// open archive, which the main window lists again once they are in it
// (files dropped on the main window too, already in the packer's list, or
// listed for a new archive when none is open);
// Ctrl+Q in the packer window ends the program as it does in the main one.
void ConnectWindows(unit1::TForm1& form1, unit2::TForm2& form2);

}  // namespace startup
