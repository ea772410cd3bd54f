// The windows' shape and the file dialogs' folders, remembered from one run
// to the next through the settings. At the first run everything stays as
// described: the window's size, its place in the centre of the screen, the
// list's column widths, each dialog's own first folder.
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace ui {

class ReportView;

// Gives the window `name` the place and size it had when last closed, and
// its list `list` the columns and sort order it had then.
void RestoreWindow(const QString& name, QWidget* window, ReportView* list);
// Keeps the place and size of the window `name`, and its list's columns
// and sort order, for the next run.
void SaveWindow(const QString& name, const QWidget* window, const ReportView* list);

// Starts `dialog` in the folder it was last accepted in under `key` (when
// that folder is still there), and keeps the folder it is accepted in: the
// folder chosen, for a dialog that chooses folders, otherwise the chosen
// file's.
void RememberFolder(QFileDialog* dialog, const QString& key);
// Keeps the folder `dialog` is accepted in under `key`, as RememberFolder
// does, but starts it where its owner says: the folder of last time is
// offered beside its own places, one click away.
void OfferLastFolder(QFileDialog* dialog, const QString& key);

}  // namespace ui
