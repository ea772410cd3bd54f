#include "opened_members.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

namespace ui {

OpenedMembers::OpenedMembers(QTemporaryDir& folder) : folder_(folder) {
  connect(&watch_, &MemberWatch::Saved, this, &OpenedMembers::Saved);
}

OpenedMembers::~OpenedMembers() {
  if (unsaved_.isEmpty()) return;  // the folder removes itself whole
  folder_.setAutoRemove(false);
  // What the user's work needs: the unsaved files and the folders above
  // them. Everything else goes, deepest first.
  QSet<QString> kept;
  const QString root = QDir::cleanPath(folder_.path());
  for (const QString& file : unsaved_) {
    for (QString path = QDir::cleanPath(file); path.size() > root.size();
         path = QFileInfo(path).path()) {
      kept.insert(path);
    }
  }
  QStringList removed;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = QDir::cleanPath(it.next());
    if (!kept.contains(path)) removed << path;
  }
  // Entries inside a folder come after it: the reverse removes them first.
  for (auto path = removed.crbegin(); path != removed.crend(); ++path) {
    const QFileInfo info(*path);
    if (info.isDir() && !info.isSymLink()) {
      QDir().rmdir(*path);
    } else {
      QFile::remove(*path);
    }
  }
}

void OpenedMembers::Add(const QString& file, OpenedMember member) {
  members_.insert(file, std::move(member));
  watch_.Watch(file);
}

const OpenedMember* OpenedMembers::Find(const QString& file) const {
  const auto it = members_.constFind(file);
  return it == members_.cend() ? nullptr : &*it;
}

QString OpenedMembers::TakeWaiting() {
  return waiting_.isEmpty() ? QString() : waiting_.takeFirst();
}

void OpenedMembers::SetUnsaved(const QString& file, bool unsaved) {
  if (unsaved) {
    unsaved_.insert(file);
  } else {
    unsaved_.remove(file);
  }
}

void OpenedMembers::Saved(const QString& file) {
  // Changes the archive does not have yet, from now until they are put
  // back or the user declines.
  unsaved_.insert(file);
  if (waiting_.contains(file)) return;  // asked about once, as it is then
  waiting_ << file;
  emit Waiting(file);
}

}  // namespace ui
