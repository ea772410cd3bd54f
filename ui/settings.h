// What the windows remember from one run to the next: the archives opened
// last, the windows' places and sizes, the lists' columns, the folders the
// file dialogs were left in and the extract dialog's choices. Kept through
// QSettings under the application's organisation and name, which start-up
// sets (on Linux a file in the user's configuration folder).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ui {

class Settings {
 public:
  // How many archives the list of recent ones holds.
  static constexpr int kRecentArchives = 10;

  // The archives opened last, the most recent first, as absolute paths.
  QStringList RecentArchives() const;
  // Puts `path` (made absolute) at the head of the recent archives; an
  // earlier entry of it goes, and so does the oldest beyond the tenth.
  void NoteRecentArchive(const QString& path);
  // Replaces the recent archives by `paths`, the first ten of them.
  void SetRecentArchives(const QStringList& paths);

  // What QWidget::saveGeometry gave for the window `window`; empty when it
  // has never been closed.
  QByteArray WindowGeometry(const QString& window) const;
  void SetWindowGeometry(const QString& window, const QByteArray& geometry);

  // The state of the list `list` (its columns and sort order); empty when
  // none has been kept.
  QByteArray ListState(const QString& list) const;
  void SetListState(const QString& list, const QByteArray& state);

  // The folder the file dialog `dialog` was last accepted in; empty when
  // none.
  QString LastFolder(const QString& dialog) const;
  void SetLastFolder(const QString& dialog, const QString& folder);

  // The extract dialog's "Сохранять пути папок".
  bool KeepFolders() const;
  void SetKeepFolders(bool keep);
};

}  // namespace ui
