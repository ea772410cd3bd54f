// What a drag and drop carries, as local file paths.
#pragma once

#include <QStringList>

class QDropEvent;
class QMimeData;

namespace ui {

// The local paths of the files `data` carries, in order; empty when it
// carries none, or when any of its items is not a local file (a web address,
// a file inside another program), since a drop is taken whole or not at all.
QStringList DroppedFiles(const QMimeData* data);

// Accepts `event` as a copy when its source allows copying; returns whether
// it did. A move would let the source delete files the archive still needs.
bool AcceptAsCopy(QDropEvent* event);

// What the main window makes of files dropped on it.
enum class DropUse {
  kNone,           // nothing it can take: the drop is refused
  kOpen,           // one archive alone: it is opened
  kAdd,            // offered for adding to the open archive
  kRefuseDamaged,  // they would be added, but the open archive is damaged
  kPackNew,        // no archive open: offered for packing into a new one
};

// One .MAF file alone is opened; any other files, or several, go into the
// open archive, or into a new one when none is open.
DropUse ChooseDropUse(const QStringList& files, bool archive_open, bool damaged);

}  // namespace ui
