// Drives what the windows remember from one run to the next: the settings
// are kept in the test program's own temporary folder, and a run is a
// window made, used, closed and made again.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "code_page_text.h"
#include "harness.h"
#include "maf/codepage.h"
#include "recent_archives.h"
#include "settings.h"
#include "startup.h"

using harness::AnswerFileDialog;
using harness::ReadMessageBox;
using harness::Rows;
using unit1::TForm1;
using unit2::TForm2;

namespace {

// The title every message box of this test program has: its file is
// "Quorvel_Settings.Tests".
const QString kBoxTitle = QStringLiteral("Quorvel_settings");

QString ArchiveNameText() {
  return QString::fromStdU16String(maf::PathToUtf16(unit1::ArchiveName));
}

// The texts of `menu`'s entries, separators left out and letter marks
// removed.
QStringList Entries(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    // "&&" is an ampersand of the text, "&" alone a letter mark.
    texts << QString(action->text())
                 .replace(QStringLiteral("&&"), QStringLiteral("\x1f"))
                 .remove(u'&')
                 .replace(u'\x1f', u'&');
  }
  return texts;
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void settingsStayOutOfHome();
  void recentArchives_data();
  void recentArchives();
  void recentArchivesAtMostTen();

  void title_data();
  void title();
  void recentMenuOnOpenButton();
  void recentMenuInListMenu();
  void recentArchiveGoneIsDropped();
  void recentArchiveFailsToOpen();

  void firstRunAsDescribed();
  void mainWindowRemembered();
  void packerWindowRemembered();
  void sortRemembered();
  void dialogFolders_data();
  void dialogFolders();
  void extractDialogRemembers();

  void properties_data();
  void properties();
  void propertiesOnlyWithArchive();
  void about_data();
  void about();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString MakeArchive(const QString& name, const QStringList& members = {"C:\\a.txt"}) const {
    QList<QByteArray> data;
    for (const QString& member : members) data << member.toUtf8();
    return harness::MakeFile(QDir(dir_->path()), name, harness::ArchiveOf(members, data));
  }
  // Makes both windows afresh and joins them as start-up does: a new run
  // of the program.
  void MakeWindows();
  bool OpenArchive(const QString& path);
  // The entry of the list's menu whose text is `text`.
  QAction* ListAction(const QString& text) const;
  // The recent archives' menu as it shows.
  QMenu* RecentMenu() const;

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
};

void SettingsWindowTest::init() {
  harness::ClearSettings();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void SettingsWindowTest::cleanup() {
  harness::StopWatches();
  form2_.reset();
  form1_.reset();
  dir_.reset();
}

void SettingsWindowTest::MakeWindows() {
  form2_.reset();
  form1_ = std::make_unique<TForm1>();
  form2_ = std::make_unique<TForm2>(form1_.get());
  startup::ConnectWindows(*form1_, *form2_);
  form1_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

bool SettingsWindowTest::OpenArchive(const QString& path) {
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  return answered->done;
}

QAction* SettingsWindowTest::ListAction(const QString& text) const {
  for (QAction* action : form1_->ListView1->actions()) {
    if (QString(action->text()).remove(u'&') == text) return action;
  }
  return nullptr;
}

QMenu* SettingsWindowTest::RecentMenu() const {
  auto* menu = qobject_cast<ui::RecentArchivesMenu*>(form1_->ToolButton4->menu());
  if (menu != nullptr) menu->Refresh();
  return menu;
}

// The settings the tests write go to a temporary folder, never into the
// user's configuration.
void SettingsWindowTest::settingsStayOutOfHome() {
  ui::Settings().SetKeepFolders(true);
  QSettings settings;
  settings.sync();
  const QString file = settings.fileName();
  QVERIFY2(QFileInfo::exists(file), qPrintable(file));
  const QString home_config =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  QVERIFY2(!file.startsWith(home_config), qPrintable(file));
  QVERIFY2(file.startsWith(QDir::tempPath()), qPrintable(file));
  QVERIFY(ui::Settings().KeepFolders());
  harness::ClearSettings();
  QVERIFY(!ui::Settings().KeepFolders());
}

void SettingsWindowTest::recentArchives_data() {
  QTest::addColumn<QStringList>("opened");  // in the order opened, in the test's folder
  QTest::addColumn<QStringList>("recent");  // as kept, most recent first
  QTest::newRow("none") << QStringList{} << QStringList{};
  QTest::newRow("one") << QStringList{"a.MAF"} << QStringList{"a.MAF"};
  QTest::newRow("most recent first")
      << QStringList{"a.MAF", "b.MAF", "c.MAF"} << QStringList{"c.MAF", "b.MAF", "a.MAF"};
  QTest::newRow("opened again: moves to the head, once")
      << QStringList{"a.MAF", "b.MAF", "a.MAF"} << QStringList{"a.MAF", "b.MAF"};
  QTest::newRow("the same archive by another path")
      << QStringList{"a.MAF", "sub/../a.MAF", "./a.MAF"} << QStringList{"a.MAF"};
}

void SettingsWindowTest::recentArchives() {
  QFETCH(QStringList, opened);
  QFETCH(QStringList, recent);
  for (const QString& name : opened) ui::Settings().NoteRecentArchive(Path(name));
  QStringList expected;
  for (const QString& name : recent) expected << QDir::cleanPath(Path(name));
  QCOMPARE(ui::Settings().RecentArchives(), expected);
}

void SettingsWindowTest::recentArchivesAtMostTen() {
  for (int i = 0; i < 12; ++i) ui::Settings().NoteRecentArchive(Path(QString::number(i)));
  const QStringList recent = ui::Settings().RecentArchives();
  QCOMPARE(recent.size(), ui::Settings::kRecentArchives);
  QCOMPARE(recent.front(), Path(QStringLiteral("11")));
  QCOMPARE(recent.back(), Path(QStringLiteral("2")));
}

void SettingsWindowTest::title_data() {
  QTest::addColumn<QStringList>("steps");  // "open NAME", "pack NAME", "fail"
  QTest::addColumn<QString>("title");
  QTest::newRow("at start") << QStringList{} << "Quorvel";
  QTest::newRow("opened") << QStringList{"open photos.MAF"} << "photos.MAF — Quorvel";
  QTest::newRow("another opened") << QStringList{"open photos.MAF", "open другой.MAF"}
                                  << "другой.MAF — Quorvel";
  QTest::newRow("failed open after an open") << QStringList{"open photos.MAF", "fail"} << "Quorvel";
  QTest::newRow("packed") << QStringList{"pack new"} << "new.MAF — Quorvel";
}

// The caption names the open archive, and is "Quorvel" alone while none is.
void SettingsWindowTest::title() {
  QFETCH(QStringList, steps);
  QFETCH(QString, title);
  MakeWindows();
  for (const QString& step : steps) {
    const QString name = step.section(u' ', 1);
    if (step.startsWith(QStringLiteral("open"))) {
      QVERIFY(OpenArchive(MakeArchive(name)));
      QCOMPARE(form1_->windowTitle(), name + QStringLiteral(" — Quorvel"));
    } else if (step.startsWith(QStringLiteral("pack"))) {
      form2_->AddFiles({harness::MakeFile(QDir(dir_->path()), QStringLiteral("a.txt"), "abc")});
      QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
      auto answered = AnswerFileDialog(Path(name));
      form2_->BitBtn4Click();
      QVERIFY(answered->done);
      QVERIFY(finished.count() == 1 || finished.wait(10000));
    } else {
      const QString bad = harness::MakeFile(QDir(dir_->path()), QStringLiteral("bad.MAF"), "x");
      auto box = ReadMessageBox();
      QVERIFY(OpenArchive(bad));
      QTRY_VERIFY(box->seen());
      QCOMPARE(box->title, kBoxTitle);
    }
  }
  QCOMPARE(form1_->windowTitle(), title);
}

// The open button has the recent archives under its arrow, the most recent
// first; a click on the button itself still asks for a file; an entry
// chosen opens its archive. The list is there again in the next run.
void SettingsWindowTest::recentMenuOnOpenButton() {
  MakeWindows();
  QCOMPARE(form1_->ToolButton4->popupMode(), QToolButton::MenuButtonPopup);
  QCOMPARE(Entries(RecentMenu()), QStringList{QStringLiteral("Список пуст")});
  QVERIFY(!RecentMenu()->actions().front()->isEnabled());

  const QString a = MakeArchive(QStringLiteral("a.MAF"), {"C:\\one.txt"});
  const QString b = MakeArchive(QStringLiteral("b & c.MAF"), {"C:\\two.txt", "C:\\three.txt"});
  QVERIFY(OpenArchive(a));
  QVERIFY(OpenArchive(b));
  QVERIFY(OpenArchive(a));
  QCOMPARE(ArchiveNameText(), a);
  QCOMPARE(Entries(RecentMenu()), QStringList({"1 " + a, "2 " + b, "Очистить список"}));

  // A new run: the same list; its arrow shows it, and the second entry
  // opens b.
  MakeWindows();
  QCOMPARE(ArchiveNameText(), QString());
  QStringList shown;
  auto popup = harness::WhenPopup([&](QWidget* widget) {
    auto* menu = qobject_cast<QMenu*>(widget);
    QVERIFY(menu != nullptr);
    shown = Entries(menu);
    menu->actions().at(1)->trigger();
    menu->close();
  });
  QToolButton* button = form1_->ToolButton4;
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
  QTRY_VERIFY(popup->done);
  QCOMPARE(shown, QStringList({"1 " + a, "2 " + b, "Очистить список"}));
  QTRY_COMPARE(ArchiveNameText(), b);
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder),
           QStringList({"two.txt|10 bytes", "three.txt|12 bytes"}));
  QCOMPARE(form1_->windowTitle(), QStringLiteral("b & c.MAF — Quorvel"));
  QCOMPARE(ui::Settings().RecentArchives(), QStringList({b, a}));

  // "Очистить список" empties it.
  RecentMenu()->actions().back()->trigger();
  QCOMPARE(ui::Settings().RecentArchives(), QStringList());
  QCOMPARE(Entries(RecentMenu()), QStringList{QStringLiteral("Список пуст")});
}

// The list's menu has the same list as a submenu, "Недавние архивы".
void SettingsWindowTest::recentMenuInListMenu() {
  const QString a = MakeArchive(QStringLiteral("a.MAF"), {"C:\\one.txt"});
  ui::Settings().NoteRecentArchive(a);
  MakeWindows();
  QAction* recent = ListAction(QStringLiteral("Недавние архивы"));
  QVERIFY(recent != nullptr);
  QCOMPARE(recent->menu(), form1_->ToolButton4->menu());
  QVERIFY(recent->isEnabled());
  auto* menu = qobject_cast<ui::RecentArchivesMenu*>(recent->menu());
  menu->Refresh();
  QCOMPARE(Entries(menu).front(), "1 " + a);
  menu->actions().front()->trigger();
  QCOMPARE(ArchiveNameText(), a);
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder),
           QStringList{"one.txt|10 bytes"});
}

// An archive that is gone by the time the menu shows is dropped from it,
// and from the settings.
void SettingsWindowTest::recentArchiveGoneIsDropped() {
  const QString a = MakeArchive(QStringLiteral("a.MAF"));
  const QString b = MakeArchive(QStringLiteral("b.MAF"));
  const QString c = MakeArchive(QStringLiteral("c.MAF"));
  for (const QString& path : {a, b, c}) ui::Settings().NoteRecentArchive(path);
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder.MAF")));
  ui::Settings().NoteRecentArchive(Path(QStringLiteral("folder.MAF")));
  MakeWindows();
  QVERIFY(QFile::remove(b));
  QCOMPARE(Entries(RecentMenu()), QStringList({"1 " + c, "2 " + a, "Очистить список"}));
  QCOMPARE(ui::Settings().RecentArchives(), QStringList({c, a}));
}

// An archive of the list that cannot be read any more: the open command's
// box, and no archive open; the entry stays, since the file is there.
void SettingsWindowTest::recentArchiveFailsToOpen() {
  const QString good = MakeArchive(QStringLiteral("good.MAF"));
  const QString bad = MakeArchive(QStringLiteral("bad.MAF"));
  ui::Settings().NoteRecentArchive(bad);
  MakeWindows();
  QVERIFY(OpenArchive(good));
  QVERIFY(harness::MakeFile(QDir(dir_->path()), QStringLiteral("bad.MAF"), "12") == bad);
  auto box = ReadMessageBox();
  RecentMenu()->actions().at(1)->trigger();
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(ArchiveNameText(), QString());
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), QStringList());
  QCOMPARE(form1_->windowTitle(), QStringLiteral("Quorvel"));
  QCOMPARE(ui::Settings().RecentArchives(), QStringList({good, bad}));
}

// At the first run the windows have the described sizes, in the centre of
// the screen, and the lists the described column widths.
void SettingsWindowTest::firstRunAsDescribed() {
  MakeWindows();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect main(QPoint(), TForm1::kClientSize);
  main.moveCenter(screen.center());
  QCOMPARE(form1_->size(), TForm1::kClientSize);
  QCOMPARE(form1_->pos(), main.topLeft());
  QCOMPARE(form1_->ListView1->columnWidth(0), 250);
  QCOMPARE(form1_->ListView1->columnWidth(1), 200);
  QRect packer(QPoint(), TForm2::kClientSize);
  packer.moveCenter(screen.center());
  QCOMPARE(form2_->size(), TForm2::kClientSize);
  QCOMPARE(form2_->pos(), packer.topLeft());
  QCOMPARE(form2_->ListView1->columnWidth(0), 180);
}

// The main window comes back at the size and place it was closed at, its
// columns as the user left them; the name column still takes up the
// window's growth, and goes back to its width at the described size.
void SettingsWindowTest::mainWindowRemembered() {
  MakeWindows();
  form1_->move(40, 30);
  form1_->resize(700, 500);
  QTRY_COMPARE(form1_->ListView1->columnWidth(0), 250 + 217);
  form1_->ListView1->header()->resizeSection(0, 300 + 217);
  form1_->ListView1->header()->resizeSection(1, 120);
  QVERIFY(form1_->close());

  MakeWindows();
  QCOMPARE(form1_->size(), QSize(700, 500));
  QCOMPARE(form1_->pos(), QPoint(40, 30));
  QTRY_COMPARE(form1_->ListView1->columnWidth(0), 300 + 217);
  QCOMPARE(form1_->ListView1->columnWidth(1), 120);
  form1_->resize(TForm1::kClientSize);
  QTRY_COMPARE(form1_->ListView1->columnWidth(0), 300);
  QCOMPARE(form1_->ListView1->columnWidth(1), 120);

  // A window that is not closed keeps nothing.
  form1_->resize(600, 400);
  MakeWindows();
  QCOMPARE(form1_->size(), QSize(700, 500));
}

// The packer window's size, place and columns are kept when it is closed.
void SettingsWindowTest::packerWindowRemembered() {
  MakeWindows();
  form2_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form2_.get()));
  form2_->move(70, 60);
  form2_->resize(661, 300);
  form2_->ListView1->header()->resizeSection(0, 150);
  QTRY_COMPARE(form2_->ListView1->columnWidth(2), 130 + 100);
  form2_->reject();
  QVERIFY(!form2_->isVisible());

  // As the program shows it: modal, over the main window.
  MakeWindows();
  QPoint place;
  QSize size;
  int first_width = 0;
  auto shown = harness::WhenModal<TForm2>([&](TForm2* form) {
    place = form->pos();
    size = form->size();
    first_width = form->ListView1->columnWidth(0);
    form->reject();
  });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(shown->done);
  QCOMPARE(place, QPoint(70, 60));
  QCOMPARE(size, QSize(661, 300));
  QCOMPARE(first_width, 150);
  form2_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form2_.get()));
  QTRY_COMPARE(form2_->ListView1->columnWidth(2), 130 + 100);
}

// The sort order the list had when the window was closed is the first
// archive's of the next run; a later one opens in the archive's order, as
// always.
void SettingsWindowTest::sortRemembered() {
  const QString archive = MakeArchive(QStringLiteral("three.MAF"), {"C:\\bb", "C:\\a", "C:\\ccc"});
  const QStringList directory_order{"bb|5 bytes", "a|4 bytes", "ccc|6 bytes"};
  const QStringList by_size_down{"ccc|6 bytes", "bb|5 bytes", "a|4 bytes"};
  MakeWindows();
  QVERIFY(OpenArchive(archive));
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), directory_order);
  harness::ClickColumnTitle(form1_->ListView1, 1);
  harness::ClickColumnTitle(form1_->ListView1, 1);
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), by_size_down);
  QVERIFY(form1_->close());

  MakeWindows();
  QVERIFY(OpenArchive(archive));
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), by_size_down);
  QHeaderView* header = form1_->ListView1->header();
  QVERIFY(header->isSortIndicatorShown());
  QCOMPARE(header->sortIndicatorSection(), 1);
  QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // A click on the title goes on from there: ascending.
  harness::ClickColumnTitle(form1_->ListView1, 1);
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder),
           QStringList({"a|4 bytes", "bb|5 bytes", "ccc|6 bytes"}));
  QVERIFY(OpenArchive(archive));
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), directory_order);
  QVERIFY(!header->isSortIndicatorShown());

  // Closed in the archive's order: so the next run starts.
  QVERIFY(form1_->close());
  MakeWindows();
  QVERIFY(OpenArchive(archive));
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), directory_order);
}

void SettingsWindowTest::dialogFolders_data() {
  QTest::addColumn<QString>("dialog");
  QTest::newRow("open") << "open";
  QTest::newRow("packer's add") << "add";
  QTest::newRow("packer's save") << "save";
}

// A file dialog starts, in the next run, in the folder it was last
// accepted in; one whose folder has gone starts in a folder that is there.
void SettingsWindowTest::dialogFolders() {
  QFETCH(QString, dialog);
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("kept/inner")));
  const QString kept = Path(QStringLiteral("kept/inner"));
  const QString file =
      harness::MakeFile(QDir(kept), QStringLiteral("x.MAF"), harness::ArchiveOf({"C:\\a"}, {"1"}));
  const auto dialog_of = [&]() -> QFileDialog* {
    if (dialog == QStringLiteral("open")) return form1_->OpenDialog1();
    if (dialog == QStringLiteral("add")) return form2_->OpenDialog1();
    return form2_->SaveDialog1();
  };
  MakeWindows();
  const QString first = dialog_of()->directory().absolutePath();
  QVERIFY(first != kept);
  if (dialog == QStringLiteral("open")) {
    QVERIFY(OpenArchive(file));
  } else if (dialog == QStringLiteral("add")) {
    auto answered = AnswerFileDialog(file);
    form2_->BitBtn1Click();
    QVERIFY(answered->done);
    QCOMPARE(form2_->RowCount(), 1);
  } else {
    form2_->AddFiles({file});
    QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
    auto answered = AnswerFileDialog(kept + QStringLiteral("/packed"));
    form2_->BitBtn4Click();
    QVERIFY(answered->done);
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(QFileInfo::exists(kept + QStringLiteral("/packed.MAF")));
  }
  QCOMPARE(ui::Settings().LastFolder(dialog), kept);

  MakeWindows();
  QCOMPARE(dialog_of()->directory().absolutePath(), kept);

  QVERIFY(QDir(kept).removeRecursively());
  MakeWindows();
  const QString after = dialog_of()->directory().absolutePath();
  QVERIFY2(after != kept && QFileInfo(after).isDir(), qPrintable(after));
}

// The extract dialog starts beside the archive and offers the folder it
// last extracted to; its "Сохранять пути папок" is as it was left.
void SettingsWindowTest::extractDialogRemembers() {
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("archives")));
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("out")));
  const QString archive = MakeArchive(QStringLiteral("archives/a.MAF"));
  const QString out = Path(QStringLiteral("out"));
  const auto extract = [&](std::function<void(QFileDialog*)> inspect) {
    QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
    auto answered = AnswerFileDialog(out, std::move(inspect));
    QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
    QVERIFY(answered->done);
    QVERIFY(finished.count() == 1 || finished.wait(10000));
  };
  MakeWindows();
  QVERIFY(OpenArchive(archive));
  bool offered_unchecked = false;
  extract([&](QFileDialog* dialog) {
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"));
    QVERIFY(box != nullptr);
    offered_unchecked = !box->isChecked();
    box->setChecked(true);
    QVERIFY(!dialog->sidebarUrls().contains(QUrl::fromLocalFile(out)));
  });
  QVERIFY(offered_unchecked);
  QVERIFY(QFileInfo::exists(out + QStringLiteral("/a/a.txt")));
  QCOMPARE(ui::Settings().LastFolder(QStringLiteral("extract")), out);

  MakeWindows();
  QVERIFY(OpenArchive(archive));
  QString start;
  bool checked = false;
  bool offered = false;
  extract([&](QFileDialog* dialog) {
    start = dialog->directory().absolutePath();
    checked = dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"))->isChecked();
    offered =
        dialog->sidebarUrls().contains(QUrl::fromLocalFile(out)) && dialog->history().contains(out);
    dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"))->setChecked(false);
  });
  QCOMPARE(start, Path(QStringLiteral("archives")));
  QVERIFY(checked);
  QVERIFY(offered);
  QVERIFY(!ui::Settings().KeepFolders());
}

void SettingsWindowTest::properties_data() {
  QTest::addColumn<QString>("kind");  // "sound", "damaged", "code page", "gone"
  QTest::addColumn<QString>("members");
  QTest::addColumn<QString>("size");
  QTest::addColumn<QString>("file_size");
  QTest::addColumn<QString>("state");
  const QString sound = QStringLiteral("в порядке (при открытии)");
  // Two members of 5 and 7 bytes: 4 + 2 × 280 + 12 bytes.
  QTest::newRow("sound") << "sound"
                         << "2 файла"
                         << "12 bytes"
                         << "576 bytes" << sound;
  QTest::newRow("another code page") << "code page"
                                     << "2 файла"
                                     << "12 bytes"
                                     << "576 bytes" << sound;
  QTest::newRow("damaged: the second member beyond the end")
      << "damaged"
      << "2 файла"
      << "105 bytes"
      << "569 bytes"
      << "повреждён, извлечь можно 1 файл из 2";
  QTest::newRow("file gone since") << "gone"
                                   << "2 файла"
                                   << "12 bytes"
                                   << "файла архива больше нет" << sound;
}

// "Свойства архива" in the list's menu shows the open archive's path,
// members, sizes, code page and state.
void SettingsWindowTest::properties() {
  QFETCH(QString, kind);
  QFETCH(QString, members);
  QFETCH(QString, size);
  QFETCH(QString, file_size);
  QFETCH(QString, state);
  const QString path = Path(QStringLiteral("props.MAF"));
  const maf::CodePage code_page = maf::CodePage::Default();
  if (kind == QStringLiteral("damaged")) {
    constexpr qint32 kData = 4 + 2 * 280;
    harness::MakeFile(
        QDir(dir_->path()), QStringLiteral("props.MAF"),
        harness::ArchiveBytes({{maf::EncodeName(u"C:\\a", code_page), 5, kData},
                               {maf::EncodeName(u"C:\\b", code_page), 100, kData + 5}},
                              "12345"));
  } else {
    harness::MakeFile(QDir(dir_->path()), QStringLiteral("props.MAF"),
                      harness::ArchiveOf({"C:\\a", "C:\\b"}, {"12345", "1234567"}));
  }
  MakeWindows();
  auto damage = ReadMessageBox();
  QVERIFY(OpenArchive(path));
  if (kind == QStringLiteral("damaged")) {
    QTRY_VERIFY(damage->seen());
  } else {
    harness::StopWatches();
  }
  if (kind == QStringLiteral("code page")) {
    for (const maf::CodePage other : maf::CodePage::Supported()) {
      if (other != form1_->CodePage()) {
        form1_->SetCodePage(other);
        break;
      }
    }
    QVERIFY(form1_->CodePage() != code_page);
  }
  if (kind == QStringLiteral("gone")) QVERIFY(QFile::remove(path));

  QMap<QString, QString> seen;
  QString title;
  auto shown = harness::WhenModal<QDialog>([&](QDialog* dialog) {
    title = dialog->windowTitle();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->objectName().isEmpty()) seen[label->objectName()] = label->text();
    }
    dialog->reject();
  });
  QAction* action = ListAction(QStringLiteral("Свойства архива"));
  QVERIFY(action != nullptr && action->isEnabled());
  action->trigger();
  QVERIFY(shown->done);
  QCOMPARE(title, QStringLiteral("Свойства архива"));
  QCOMPARE(seen.value(QStringLiteral("Path")), path);
  QCOMPARE(seen.value(QStringLiteral("Members")), members);
  QCOMPARE(seen.value(QStringLiteral("Size")), size);
  QCOMPARE(seen.value(QStringLiteral("FileSize")), file_size);
  QCOMPARE(seen.value(QStringLiteral("CodePage")), ui::CodePageText(form1_->CodePage()));
  QCOMPARE(seen.value(QStringLiteral("State")), state);
}

// Without an open archive there are no properties to show.
void SettingsWindowTest::propertiesOnlyWithArchive() {
  MakeWindows();
  QAction* action = ListAction(QStringLiteral("Свойства архива"));
  QVERIFY(action != nullptr);
  QVERIFY(!action->isEnabled());
  QVERIFY(OpenArchive(MakeArchive(QStringLiteral("a.MAF"))));
  QVERIFY(action->isEnabled());
  auto box = ReadMessageBox();
  QVERIFY(OpenArchive(harness::MakeFile(QDir(dir_->path()), QStringLiteral("bad.MAF"), "1")));
  QTRY_VERIFY(box->seen());
  QVERIFY(!action->isEnabled());
  // Nothing is shown when it is run all the same.
  auto shown = harness::WhenModal<QDialog>([](QDialog* dialog) { dialog->reject(); });
  form1_->ShowProperties();
  QVERIFY(!shown->done);
}

void SettingsWindowTest::about_data() {
  QTest::addColumn<bool>("by_key");
  QTest::newRow("F1") << true;
  QTest::newRow("the list's menu") << false;
}

// "О программе" names the program, its version, what it does and its
// license; F1 shows it, and so does the list's menu.
void SettingsWindowTest::about() {
  QFETCH(bool, by_key);
  MakeWindows();
  auto box = ReadMessageBox();
  if (by_key) {
    QVERIFY(harness::PressIn(form1_.get(), form1_->ListView1, Qt::Key_F1));
  } else {
    QAction* action = ListAction(QStringLiteral("О программе"));
    QVERIFY(action != nullptr && action->isEnabled());
    action->trigger();
  }
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, QStringLiteral("О программе"));
  QCOMPARE(box->text, QStringLiteral("Quorvel " QUORVEL_VERSION));
  QVERIFY(QStringLiteral(QUORVEL_VERSION) != QStringLiteral("0"));
  QVERIFY2(box->informative.startsWith(QStringLiteral("Упаковщик файлов в архивы MAF.")),
           qPrintable(box->informative));
  QVERIFY2(box->informative.contains(QStringLiteral("лицензии MIT")), qPrintable(box->informative));
}

QUORVEL_WINDOW_TEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
