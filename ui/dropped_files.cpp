/*
 * Turns a drop's mime data into local paths, accepts drops only as copies, and converts paths for
 * app::ChooseDropUse.
 */
#include "dropped_files.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "qt_text.h"

namespace ui {

QStringList DroppedFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  QStringList files;
  for (const QUrl& url : data->urls()) {
    // One non-local URL empties the whole result, not just that item.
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
  std::vector<std::filesystem::path> paths;
  paths.reserve(static_cast<std::size_t>(files.size()));
  // TextPath converts each name before the app layer chooses.
  for (const QString& file : files) paths.push_back(TextPath(file));
  return app::ChooseDropUse(paths, archive_open, damaged);
}

}  // namespace ui
