#include "desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <utility>

namespace ui {
namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kOpenUriInterface[] = "org.freedesktop.portal.OpenURI";

// The portal's name for `window`, so that the chooser comes up over it.
QString PortalWindow(const QWidget* window) {
  if (window == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb")) return {};
  return QStringLiteral("x11:%1").arg(window->window()->winId(), 0, 16);
}

}  // namespace

void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed) failed();
    return;
  }
  // Qt starts xdg-open detached and so never learns that it found no
  // application (it then ends with status 3 or 4). Started here, its end is
  // watched. The process has no parent: the window may close first, and
  // that must not end an application xdg-open waits for.
  auto* process = new QProcess;
  process->setProgram(opener);
  process->setArguments({path});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  QPointer<QObject> alive(context);
  const auto fail = [alive, failed = std::move(failed)] {
    if (alive && failed) failed();
  };
  QObject::connect(process, &QProcess::finished, process,
                   [process, fail](int status, QProcess::ExitStatus how) {
                     process->deleteLater();
                     if (how != QProcess::NormalExit || status != 0) fail();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, fail](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     process->deleteLater();
                     fail();
                   });
  process->start();
}

bool HasApplicationChooser() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  if (daemon == nullptr) return false;
  const QString service = QString::fromLatin1(kPortalService);
  return daemon->isServiceRegistered(service).value() ||
         daemon->activatableServiceNames().value().contains(service);
}

bool ChooseApplication(const QString& path, const QWidget* window) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The portal takes the file itself, not its name: it may run outside
  // any sandbox the program is in.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const QDBusUnixFileDescriptor file(fd);  // holds a copy
  ::close(fd);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
      QString::fromLatin1(kOpenUriInterface), QStringLiteral("OpenFile"));
  call << PortalWindow(window) << QVariant::fromValue(file)
       << QVariantMap{{QStringLiteral("ask"), true}};
  // The answer (a request handle) is of no use here.
  return bus.send(call);
}

}  // namespace ui
