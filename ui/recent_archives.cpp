/*
 * Rebuilds the menu from the settings before each showing: keeps only the paths that are still
 * files, writes the shorter list back if any dropped out, and adds one numbered action per archive
 * that emits ArchiveChosen with its full path.
 */
#include "recent_archives.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

#include "settings.h"

namespace ui {

namespace {

// A path wider than this loses its middle, so that its archive's name shows.
constexpr int kWidestEntry = 480;

}  // namespace

RecentArchivesMenu::RecentArchivesMenu(QWidget* parent) : QMenu(parent) {
  setTitle(tr("&Недавние архивы"));
  setToolTipsVisible(true);
  connect(this, &QMenu::aboutToShow, this, &RecentArchivesMenu::Refresh);
}

void RecentArchivesMenu::Refresh() {
  clear();
  Settings settings;
  const QStringList kept = settings.RecentArchives();
  QStringList present;
  for (const QString& path : kept) {
    if (QFileInfo(path).isFile()) present << path;
  }
  // Written back only on a change, so a plain showing does not touch the settings.
  if (present != kept) settings.SetRecentArchives(present);

  const QFontMetrics metrics(font());
  // From the eleventh entry the numbers repeat: entry 11 is 1 again.
  for (qsizetype i = 0; i < present.size(); ++i) {
    const QString& path = present[i];
    // 1 to 9, then 0 for the tenth, as the keys lie on the keyboard.
    const QString number = QString::number((i + 1) % 10);
    QString shown =
        metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, kWidestEntry);
    // Ampersands in the path are doubled so that none becomes a shortcut; the whole native path is
    // in the tooltip.
    QAction* action = addAction(u'&' + number + u' ' + shown.replace(u'&', QStringLiteral("&&")));
    action->setToolTip(QDir::toNativeSeparators(path));
    action->setData(path);
    connect(action, &QAction::triggered, this, [this, path] { emit ArchiveChosen(path); });
  }
  if (present.isEmpty()) {
    addAction(tr("Список пуст"))->setEnabled(false);
    return;
  }
  addSeparator();
  // Only the settings are emptied; the menu shows the change the next time it opens.
  connect(addAction(tr("&Очистить список")), &QAction::triggered, this,
          [] { Settings().SetRecentArchives({}); });
}

}  // namespace ui
