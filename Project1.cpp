// Start-up of the desktop program: the application object, the main window,
// then the packer window (hidden until asked for), the signals between them,
// and the message loop until the main window closes or a stopping signal
// comes.
#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "Unit1.h"
#include "Unit2.h"
#include "desktop_actions.h"
#include "startup.h"
#include "stopping_signals.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  // What the windows remember is kept under these names (ui/settings.h).
  QApplication::setOrganizationName(QStringLiteral("Quorvel"));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quorvel")));
  // The windows speak the system's language when it is English, Russian
  // otherwise.
  startup::LoadTranslations(application, startup::WindowsLanguage(QLocale::system().uiLanguages()));

  // A stopping signal ends the program as closing it does: the windows go,
  // and with them what they made on the way.
  ui::StoppingSignals stopping([] { QCoreApplication::exit(0); });

  // A file manager's action on files: a progress window alone.
  const ui::DesktopAction action = ui::ParseDesktopAction(QApplication::arguments());
  if (action.kind != ui::DesktopAction::kNone) return ui::RunDesktopAction(action);

  unit1::TForm1 form1;
  // A child of the main window, so it stays over it and off the taskbar.
  unit2::TForm2 form2(&form1);
  startup::ConnectWindows(form1, form2);
  form1.show();

  // The desktop starts the program with an archive to open (a double click
  // on a .MAF file).
  form1.OpenStartArchive(QApplication::arguments());
  return application.exec();
}
