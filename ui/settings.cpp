/*
 * Reads and writes each remembered value through a new default-constructed QSettings, so every
 * call sees what the last write left. Keys are a fixed prefix plus the window, list or dialog
 * name. Every change to the recent archives goes through SetRecentArchives, which drops empty and
 * repeated paths and keeps the first kRecentArchives.
 */
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace ui {

namespace {

constexpr char kRecentKey[] = "recent/archives";
constexpr char kKeepFoldersKey[] = "extract/keep_folders";

// Builds "windows/<window>/<what>", so a window's geometry and a list of the same name sit side by
// side in one group, e.g. "windows/main/geometry" and "windows/main/list".
QString WindowKey(const QString& window, const char* what) {
  return QStringLiteral("windows/") + window + u'/' + QString::fromLatin1(what);
}

QString FolderKey(const QString& dialog) { return QStringLiteral("folders/") + dialog; }

}  // namespace

QStringList Settings::RecentArchives() const {
  return QSettings().value(QString::fromLatin1(kRecentKey)).toStringList();
}

void Settings::NoteRecentArchive(const QString& path) {
  // Cleaning the absolute path makes "/a/./b.MAF" and "/a/b.MAF" one entry, so removeAll finds an
  // earlier note of the same archive before it goes first.
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QStringList recent = RecentArchives();
  recent.removeAll(absolute);
  recent.prepend(absolute);
  SetRecentArchives(recent);
}

void Settings::SetRecentArchives(const QStringList& paths) {
  QStringList kept;
  for (const QString& path : paths) {
    // Repeats are dropped before the cut, keeping each path's first place, so the list can still
    // hold ten distinct paths.
    if (!path.isEmpty() && !kept.contains(path)) kept << path;
  }
  QSettings().setValue(QString::fromLatin1(kRecentKey), kept.mid(0, kRecentArchives));
}

QByteArray Settings::WindowGeometry(const QString& window) const {
  return QSettings().value(WindowKey(window, "geometry")).toByteArray();
}

void Settings::SetWindowGeometry(const QString& window, const QByteArray& geometry) {
  QSettings().setValue(WindowKey(window, "geometry"), geometry);
}

QByteArray Settings::ListState(const QString& list) const {
  return QSettings().value(WindowKey(list, "list")).toByteArray();
}

void Settings::SetListState(const QString& list, const QByteArray& state) {
  QSettings().setValue(WindowKey(list, "list"), state);
}

QString Settings::LastFolder(const QString& dialog) const {
  return QSettings().value(FolderKey(dialog)).toString();
}

void Settings::SetLastFolder(const QString& dialog, const QString& folder) {
  QSettings().setValue(FolderKey(dialog), folder);
}

bool Settings::KeepFolders() const {
  // False when the key has never been written.
  return QSettings().value(QString::fromLatin1(kKeepFoldersKey), false).toBool();
}

void Settings::SetKeepFolders(bool keep) {
  QSettings().setValue(QString::fromLatin1(kKeepFoldersKey), keep);
}

}  // namespace ui
