// Watches the files that members were extracted to for opening, so that a
// save in the application that opened one can be offered for the archive.
#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

namespace ui {

// Each watched file is watched itself and through its folder, since many
// editors save by writing a new file and renaming it over the old one,
// which ends a watch on the file alone. A change is taken as a save only
// once the file has settled: its size and modification time the same over
// settle_time after the last change seen, and other than at the last save.
class MemberWatch : public QObject {
  Q_OBJECT

 public:
  // How long a file must stay unchanged to count as saved. Tests lower it.
  static std::chrono::milliseconds settle_time;

  explicit MemberWatch(QObject* parent = nullptr);
  ~MemberWatch() override;

  // Watches `file` from now on, as it is now.
  void Watch(const QString& file);
  // Stops watching `file`.
  void Forget(const QString& file);
  QStringList Files() const { return files_.keys(); }

  // Takes the file as it is now as its last save: a change made meanwhile
  // (while the user was asked about an earlier one) is not told of again.
  void Accept(const QString& file);

 signals:
  // `file` has been written and has settled.
  void Saved(const QString& file);

 private:
  struct Stamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const Stamp&) const = default;
  };
  struct Watched {
    Stamp saved;   // as at the last save (or when the watch began)
    Stamp probed;  // as at the last change seen
    std::unique_ptr<QTimer> settle;
  };

  static Stamp StampOf(const QString& file);
  // Something in `path` (a watched file or a folder) changed.
  void Changed(const QString& path);
  void Settle(const QString& file);

  QFileSystemWatcher watcher_;
  QHash<QString, std::shared_ptr<Watched>> files_;
};

}  // namespace ui
