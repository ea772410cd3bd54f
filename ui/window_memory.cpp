/*
 * Saves and restores window geometry and list state through Settings, keyed by window name, and
 * remembers file dialogs' folders by key. Both dialog helpers read the kept folder only while it
 * is still a directory. Both connect to the dialog's accepted signal, so the folder is stored only
 * when the dialog is accepted and never on cancel.
 */
#include "window_memory.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "report_view.h"
#include "save_dialog.h"
#include "settings.h"

namespace ui {

namespace {

// The folder `dialog` has been accepted in.
QString AcceptedFolder(const QFileDialog* dialog) {
  // An archive save dialog gives its folder from ArchivePath instead of from selectedFiles.
  if (const auto* save = qobject_cast<const ArchiveSaveDialog*>(dialog)) {
    return QFileInfo(save->ArchivePath()).absolutePath();
  }
  const QString chosen = dialog->selectedFiles().value(0);
  if (chosen.isEmpty()) return {};
  // A folder-choosing dialog's selection is itself the folder; otherwise it is the file's parent,
  // e.g. C:/a/b.maf gives C:/a.
  if (dialog->fileMode() == QFileDialog::Directory) return QFileInfo(chosen).absoluteFilePath();
  return QFileInfo(chosen).absolutePath();
}

// The folder kept under `key`, when it is still a folder.
QString LastFolder(const QString& key) {
  const QString folder = Settings().LastFolder(key);
  // A kept folder that has since been deleted or become a file counts as none.
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void KeepAcceptedFolder(QFileDialog* dialog, const QString& key) {
  // The dialog is the connection's context, so the connection goes with the dialog; the folder is
  // read at acceptance, not when the dialog is set up.
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, key] {
    const QString folder = AcceptedFolder(dialog);
    if (!folder.isEmpty()) Settings().SetLastFolder(key, folder);
  });
}

}  // namespace

void RestoreWindow(const QString& name, QWidget* window, ReportView* list) {
  Settings settings;
  const QByteArray geometry = settings.WindowGeometry(name);
  if (!geometry.isEmpty()) window->restoreGeometry(geometry);
  const QByteArray state = settings.ListState(name);
  if (list != nullptr && !state.isEmpty()) list->RestoreState(state);
}

void SaveWindow(const QString& name, const QWidget* window, const ReportView* list) {
  Settings settings;
  settings.SetWindowGeometry(name, window->saveGeometry());
  if (list != nullptr) settings.SetListState(name, list->SaveState());
}

void RememberFolder(QFileDialog* dialog, const QString& key) {
  const QString folder = LastFolder(key);
  if (!folder.isEmpty()) dialog->setDirectory(folder);
  KeepAcceptedFolder(dialog, key);
}

void OfferLastFolder(QFileDialog* dialog, const QString& key) {
  const QString folder = LastFolder(key);
  if (!folder.isEmpty()) {
    QStringList history = dialog->history();
    // Removed first so the folder appears once, at the end of the history.
    history.removeAll(folder);
    dialog->setHistory(history << folder);
    QList<QUrl> places = dialog->sidebarUrls();
    const QUrl place = QUrl::fromLocalFile(folder);
    // Added to the sidebar only once, however often the dialog is set up.
    if (!places.contains(place)) dialog->setSidebarUrls(places << place);
  }
  KeepAcceptedFolder(dialog, key);
}

}  // namespace ui
