// What start-up does beside creating the windows: Qt's own texts in Russian,
// and the signals that join the two windows, neither of which knows the other.
#pragma once

class QCoreApplication;

namespace unit1 {
class TForm1;
}
namespace unit2 {
class TForm2;
}

namespace startup {

// Loads Qt's Russian translation (Debian's qt6-translations-l10n), so that
// the standard dialogs and message-box buttons speak the program's
// language. Returns false when it is not installed; Qt's English stays then.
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
