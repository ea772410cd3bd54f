// Handing files to the desktop: opening a file or a folder with the
// application the desktop has set up for its type, learning when it has
// none, and the desktop's own chooser of applications where it has one.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Opens `path` with the desktop's application for it, without waiting for
// that application. Where the desktop opens files through xdg-open, its
// exit status tells whether an application was found: `failed` is then
// called on the windows' thread once it has ended without one (for as long
// as `context` lives). Elsewhere Qt's own launcher is used, and `failed` is
// called at once when it finds nothing to open the file with.
void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed);

// True where the desktop can let the user choose an application for a
// file: the desktop portal (org.freedesktop.portal.OpenURI) is on the
// session bus or can be started there.
bool HasApplicationChooser();

// Asks the desktop portal to show its chooser of applications for the
// file `path`, over `window`. Returns false when the request could not be
// sent (the file cannot be opened, no session bus).
bool ChooseApplication(const QString& path, const QWidget* window);

}  // namespace ui
