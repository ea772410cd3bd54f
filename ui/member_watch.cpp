/*
 * Tracks each watched file's existence, size and modification time, both directly and through a
 * watch on its folder. Any change event restarts that file's single-shot settle timer. When the
 * timer fires and the stamp still equals the one taken at the last event, a stamp that exists and
 * differs from the last saved one is recorded and reported as Saved. Accept resets both stamps, so
 * a change still pending is not reported.
 */
#include "member_watch.h"

#include <QFileInfo>

namespace ui {

std::chrono::milliseconds MemberWatch::settle_time{500};

MemberWatch::MemberWatch(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &MemberWatch::Changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &MemberWatch::Changed);
}

MemberWatch::~MemberWatch() = default;

MemberWatch::Stamp MemberWatch::StampOf(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists()) return {};
  return {true, info.size(), info.lastModified()};
}

void MemberWatch::Watch(const QString& file) {
  auto watched = std::make_shared<Watched>();
  watched->saved = watched->probed = StampOf(file);
  watched->settle = std::make_unique<QTimer>();
  watched->settle->setSingleShot(true);
  connect(watched->settle.get(), &QTimer::timeout, this, [this, file] { Settle(file); });
  files_.insert(file, watched);
  watcher_.addPath(file);
  // Several files in one folder share this folder watch; Forget removes it only when the last file
  // in that folder is forgotten.
  watcher_.addPath(QFileInfo(file).absolutePath());
}

void MemberWatch::Forget(const QString& file) {
  if (files_.remove(file) == 0) return;
  watcher_.removePath(file);
  const QString folder = QFileInfo(file).absolutePath();
  for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
    if (QFileInfo(it.key()).absolutePath() == folder) return;  // still needed
  }
  watcher_.removePath(folder);
}

void MemberWatch::Accept(const QString& file) {
  if (auto it = files_.find(file); it != files_.end()) {
    (*it)->saved = (*it)->probed = StampOf(file);
  }
}

void MemberWatch::Changed(const QString& path) {
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    const QString& file = it.key();
    // A folder event reaches every watched file in that folder, and each restarts its own timer.
    if (file != path && QFileInfo(file).absolutePath() != path) continue;
    // A file renamed over the watched one is watched anew.
    if (!watcher_.files().contains(file) && QFileInfo::exists(file)) watcher_.addPath(file);
    (*it)->probed = StampOf(file);
    (*it)->settle->start(settle_time);
  }
}

void MemberWatch::Settle(const QString& file) {
  auto it = files_.find(file);
  if (it == files_.end()) return;
  Watched& watched = **it;
  const Stamp now = StampOf(file);
  // For example, if the last event saw 10 bytes but there are 20 now, the timer restarts with 20
  // as the probed size.
  if (now != watched.probed) {
    // Still being written.
    watched.probed = now;
    watched.settle->start(settle_time);
    return;
  }
  // Gone for now (an editor between removing and renaming), or unchanged.
  if (!now.exists || now == watched.saved) return;
  watched.saved = now;
  emit Saved(file);
}

}  // namespace ui
