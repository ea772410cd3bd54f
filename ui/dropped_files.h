// What a drag and drop carries, as local file paths.
#pragma once

#include <QStringList>

#include "app/drops.h"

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

// What the main window makes of files dropped on it: app::ChooseDropUse
// for the paths of `files`.
using DropUse = app::DropUse;
DropUse ChooseDropUse(const QStringList& files, bool archive_open, bool damaged);

}  // namespace ui
