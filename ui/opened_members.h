// The files that members of an archive were extracted to for opening with
// the desktop's application, each with the member it came from, so that a
// save in that application can be put back into the archive.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <string>

#include "maf/codepage.h"
#include "member_watch.h"

class QTemporaryDir;

namespace ui {

inline constexpr char16_t kUpdatingText[] = u"Обновляется файл в архиве";
inline constexpr char16_t kUpdatedText[] = u"Файл обновлён в архиве";
inline constexpr char16_t kUpdateStoppedText[] = u"Обновление прервано";
inline constexpr char16_t kUpdateFailedText[] = u"Обновление не удалось";

// Where a file opened from an archive came from.
struct OpenedMember {
  std::filesystem::path archive;
  std::size_t member = 0;   // its position in the directory
  std::string stored_name;  // its stored name, as its record holds it
  QString display_name;     // as the list shows it
  maf::CodePage code_page;  // the one its names were read in
};

// Watches each file added for saves and keeps the saves that are still to
// be asked about in the order they came. A file whose save has not been
// put back into the archive is unsaved: it outlives the folder it lies in,
// which goes with this object otherwise.
class OpenedMembers : public QObject {
  Q_OBJECT

 public:
  // The files will lie in `folder`, which must outlive this object.
  explicit OpenedMembers(QTemporaryDir& folder);
  // Removes the folder and all in it, except the unsaved files (and the
  // folders that lead to them), which stay where they are.
  ~OpenedMembers() override;

  // Watches `file`, extracted from `member`, from now on, as it is now.
  void Add(const QString& file, OpenedMember member);
  // The member `file` came from; null when it came from none.
  const OpenedMember* Find(const QString& file) const;

  // Takes `file` as it is now as asked about: a change made meanwhile is
  // not told of again.
  void Accept(const QString& file) { watch_.Accept(file); }

  // The first save still to be asked about, taken from the waiting ones;
  // empty when none waits.
  QString TakeWaiting();

  // Marks `file` as holding changes the archive does not have, or as
  // holding none that matter (put back, or declined by the user).
  void SetUnsaved(const QString& file, bool unsaved);
  QStringList Unsaved() const { return unsaved_.values(); }

 signals:
  // A save of `file` has been added to those waiting to be asked about.
  void Waiting(const QString& file);

 private:
  void Saved(const QString& file);

  QTemporaryDir& folder_;
  MemberWatch watch_;
  QHash<QString, OpenedMember> members_;
  QStringList waiting_;
  QSet<QString> unsaved_;
};

}  // namespace ui
