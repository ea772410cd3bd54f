// The box "Свойства архива": what the main window knows of the open
// archive, and the archive file's size on disk.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace ui {

struct ArchiveFacts {
  QString path;                  // the archive's full path
  std::int64_t members = 0;      // members listed
  std::int64_t size = 0;         // the members' sizes added up
  QString code_page;             // the one the names are read in
  bool damaged = false;          // as found when it was opened
  std::int64_t recoverable = 0;  // members that can be taken out
};

// Shows the archive of `facts` in a modal box over `parent`. The archive
// file is only looked at for its size; one gone since it was opened is said
// to be so.
void ShowArchiveProperties(QWidget* parent, const ArchiveFacts& facts);

}  // namespace ui
