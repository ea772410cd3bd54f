// The menu of the archives opened last ("Недавние архивы"), the most recent
// first, each under its full path. It is filled when it is about to show:
// an archive that is no longer there is dropped from the list then, since
// it could not be opened and would keep a place from one that can.
#pragma once

#include <QMenu>
#include <QString>

namespace ui {

class RecentArchivesMenu : public QMenu {
  Q_OBJECT

 public:
  explicit RecentArchivesMenu(QWidget* parent = nullptr);

  // Fills the menu from the settings, dropping the archives that are gone
  // (a look at each file, no reading); done before each showing.
  void Refresh();

 signals:
  // The archive at `path` was chosen from the menu.
  void ArchiveChosen(const QString& path);
};

}  // namespace ui
