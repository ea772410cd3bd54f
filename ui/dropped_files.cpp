#include "dropped_files.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace ui {

QStringList DroppedFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  QStringList files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return {};
    files << path;
  }
  return files;
}

bool AcceptAsCopy(QDropEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

DropUse ChooseDropUse(const QStringList& files, bool archive_open, bool damaged) {
  if (files.isEmpty()) return DropUse::kNone;
  if (files.size() == 1 && files[0].endsWith(u".maf", Qt::CaseInsensitive)) return DropUse::kOpen;
  if (!archive_open) return DropUse::kPackNew;
  return damaged ? DropUse::kRefuseDamaged : DropUse::kAdd;
}

}  // namespace ui
