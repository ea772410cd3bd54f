// The main window's list of members: where each member was stored (the
// "Папка" column, the caption's tooltip), and extraction that keeps the
// folders below those the members share.
#include <QCheckBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <memory>

#include "Unit1.h"
#include "archive_model.h"
#include "harness.h"
#include "startup.h"

using unit1::TForm1;

class ListWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void folderColumn_data();
  void folderColumn();
  void sortByFolder();
  void damagedMemberTip();
  void keepFolders_data();
  void keepFolders();
  void filter_data();
  void filter();
  void filterFromKeyboard();
  void extractShown();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  bool Open(const QStringList& names, const QList<QByteArray>& data);
  // The tooltip the list shows over the cell of `row` and `column`.
  QString TipAt(int row, int column) const;
  // Extracts with the extract dialog into a new folder "dest", the box
  // "Сохранять пути папок" checked; true once the extraction has ended.
  bool ExtractKeepingFolders();

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form1_;
};

void ListWindowTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  form1_ = std::make_unique<TForm1>();
  form1_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

void ListWindowTest::cleanup() {
  harness::StopWatches();
  form1_.reset();
  dir_.reset();
}

bool ListWindowTest::Open(const QStringList& names, const QList<QByteArray>& data) {
  const QString archive = harness::MakeFile(QDir(dir_->path()), QStringLiteral("data.MAF"),
                                            harness::ArchiveOf(names, data));
  auto answered = harness::AnswerFileDialog(archive);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  return answered->done && !unit1::ArchiveName.empty();
}

QString ListWindowTest::TipAt(int row, int column) const {
  ui::ReportView* list = form1_->ListView1;
  const QModelIndex index = list->model()->index(row, column);
  list->scrollTo(index);
  QToolTip::hideText();
  const QPoint at = list->visualRect(index).center();
  QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(list->viewport(), &help);
  const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return text;
}

bool ListWindowTest::ExtractKeepingFolders() {
  if (!QDir(dir_->path()).mkdir(QStringLiteral("dest"))) return false;
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  auto answered = harness::AnswerFileDialog(Path(QStringLiteral("dest")), [](QFileDialog* dialog) {
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"));
    if (box != nullptr && !box->isChecked()) box->click();
  });
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  return answered->done && (finished.count() == 1 || finished.wait(10000));
}

void ListWindowTest::folderColumn_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("row");  // name|size|folder
  QTest::newRow("full path") << "C:\\home\\user\\data\\a.txt"
                             << "a.txt|1 bytes|C:\\home\\user\\data";
  QTest::newRow("no folder") << "a.txt"
                             << "a.txt|1 bytes|";
  QTest::newRow("drive's root") << "C:\\a.txt"
                                << "a.txt|1 bytes|C:\\";
  QTest::newRow("drive only") << "C:a.txt"
                              << "a.txt|1 bytes|C:";
  QTest::newRow("root") << "\\a.txt"
                        << "a.txt|1 bytes|\\";
  QTest::newRow("network share") << "\\\\server\\share\\a.txt"
                                 << "a.txt|1 bytes|\\\\server\\share";
  QTest::newRow("posix path") << "/home/u/a.txt"
                              << "a.txt|1 bytes|/home/u";
  QTest::newRow("code page") << "D:\\Фото\\2023\\лето.jpg"
                             << "лето.jpg|1 bytes|D:\\Фото\\2023";
}

// The third column shows where each member was stored, as its stored name
// reads in the archive's code page; the caption's tooltip is the whole
// stored name.
void ListWindowTest::folderColumn() {
  QFETCH(QString, stored);
  QFETCH(QString, row);
  QVERIFY(Open({stored}, {"x"}));
  const QAbstractItemModel* model = form1_->ListView1->model();
  QCOMPARE(model->columnCount(), 3);
  QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Папка"));
  QCOMPARE(harness::Rows(form1_->ListView1), QStringList{row});
  // Nothing more to show where the stored name is the caption.
  QCOMPARE(TipAt(0, 0), stored == QStringLiteral("a.txt") ? QString() : stored);
}

// A click on the folder column's title sorts by folder, as the user's
// language orders words, a second one the other way round; the menu's
// entry does the same.
void ListWindowTest::sortByFolder() {
  QVERIFY(Open({"C:\\b\\1.txt", "C:\\a\\x\\2.txt", "3.txt", "C:\\Б\\4.txt", "C:\\a\\5.txt"},
               {"1", "2", "3", "4", "5"}));
  const auto names = [this] {
    QStringList shown;
    for (const QString& row : harness::Rows(form1_->ListView1, 1)) shown << row;
    return shown.join(u' ');
  };
  harness::ClickColumnTitle(form1_->ListView1, ui::ArchiveModel::kFolder);
  QCOMPARE(names(), QStringLiteral("3.txt 5.txt 2.txt 1.txt 4.txt"));
  harness::ClickColumnTitle(form1_->ListView1, ui::ArchiveModel::kFolder);
  QCOMPARE(names(), QStringLiteral("4.txt 1.txt 2.txt 5.txt 3.txt"));
  form1_->ListView1->ForgetSort();
  QCOMPARE(names(), QStringLiteral("1.txt 2.txt 3.txt 4.txt 5.txt"));
}

// A member of a damaged archive that cannot be taken out keeps the reason
// as its tooltip: below its stored name over the caption, alone elsewhere.
void ListWindowTest::damagedMemberTip() {
  const QString archive = harness::MakeFile(
      QDir(dir_->path()), QStringLiteral("cut.MAF"),
      harness::ArchiveBytes({{"C:\\docs\\one.txt", 5, 564}, {"C:\\docs\\two.txt", 10, 569}},
                            "11111222"));
  auto box = harness::ReadMessageBox();
  auto answered = harness::AnswerFileDialog(archive);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(answered->done);
  QTRY_VERIFY(box->seen());
  const QString reason = QStringLiteral(
      "Its data (bytes 569 to 578) lies beyond the end of the file, which has 572 bytes.");
  // Nothing over a cell shown whole of a member that can be taken out.
  QCOMPARE(TipAt(0, 1), QString());
  QCOMPARE(TipAt(0, 0), QStringLiteral("C:\\docs\\one.txt"));
  QCOMPARE(TipAt(1, 0), QStringLiteral("C:\\docs\\two.txt\n") + reason);
  QCOMPARE(TipAt(1, 1), reason);
  QCOMPARE(TipAt(1, 2), reason);
}

void ListWindowTest::keepFolders_data() {
  QTest::addColumn<QStringList>("stored");
  QTest::addColumn<QList<int>>("selected");  // none: all
  QTest::addColumn<QStringList>("listing");  // of dest/data
  QTest::newRow("shared folders left out")
      << QStringList{"C:\\home\\user\\data\\a.txt", "C:\\home\\user\\data\\sub\\b.txt"}
      << QList<int>{} << QStringList{"a.txt", "sub", "sub/b.txt"};
  QTest::newRow("compared without regard to case")
      << QStringList{"C:\\Home\\Фото\\a.txt", "c:\\HOME\\фото\\sub\\b.txt"} << QList<int>{}
      << QStringList{"a.txt", "sub", "sub/b.txt"};
  QTest::newRow("of the members selected")
      << QStringList{"C:\\home\\a.txt", "C:\\home\\x\\y\\b.txt", "C:\\home\\x\\c.txt"}
      << QList<int>{1, 2} << QStringList{"c.txt", "y", "y/b.txt"};
  QTest::newRow("one member: none of its folders")
      << QStringList{"C:\\home\\a.txt", "C:\\home\\x\\y\\b.txt"} << QList<int>{1}
      << QStringList{"b.txt"};
  QTest::newRow("nothing shared") << QStringList{"C:\\one\\a.txt", "D:\\two\\b.txt", "c.txt"}
                                  << QList<int>{}
                                  << QStringList{"c.txt", "one", "one/a.txt", "two", "two/b.txt"};
  QTest::newRow("folders alike only at the start")
      << QStringList{"C:\\data\\a.txt", "C:\\database\\b.txt"} << QList<int>{}
      << QStringList{"data", "data/a.txt", "database", "database/b.txt"};
  QTest::newRow("nothing outside") << QStringList{"..\\..\\up\\a.txt", "C:\\up\\in\\b.txt"}
                                   << QList<int>{} << QStringList{"a.txt", "in", "in/b.txt"};
}

// "Сохранять пути папок" keeps each member's folders below those that all
// the members extracted share, inside the folder named after the archive.
void ListWindowTest::keepFolders() {
  QFETCH(QStringList, stored);
  QFETCH(QList<int>, selected);
  QFETCH(QStringList, listing);
  QList<QByteArray> data;
  for (const QString& name : stored) data << name.toUtf8();
  QVERIFY(Open(stored, data));
  if (!selected.isEmpty()) harness::SelectRows(form1_->ListView1, selected);
  QVERIFY(ExtractKeepingFolders());
  QCOMPARE(
      harness::Listing(Path(QStringLiteral("dest"))), QStringList{QStringLiteral("data")} + [&] {
        QStringList below;
        for (const QString& path : listing) below << QStringLiteral("data/") + path;
        return below;
      }());
  QCOMPARE(form1_->StatusText().left(6), QStringLiteral("Готово"));
}

void ListWindowTest::filter_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");  // the captions, in the list's order
  QTest::newRow("part of a name") << "port"
                                  << "report.txt Report (2).doc";
  QTest::newRow("without regard to case") << "REPORT"
                                          << "report.txt Report (2).doc";
  QTest::newRow("a folder") << "фото"
                            << "лето.jpg зима.jpg";
  QTest::newRow("a folder in other letters") << "ФОТО\\2023"
                                             << "лето.jpg";
  QTest::newRow("across name and folder") << "docs\\rep"
                                          << "report.txt";
  QTest::newRow("nothing") << "xyz"
                           << "";
  QTest::newRow("cleared") << ""
                           << "report.txt лето.jpg зима.jpg Report (2).doc notes";
}

// The list shows only the members whose name or folder holds the text of
// the filter, letters compared without regard to case; the status bar's
// summary keeps the archive's totals.
void ListWindowTest::filter() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QVERIFY(Open({"C:\\docs\\report.txt", "D:\\Фото\\2023\\лето.jpg", "D:\\фото\\зима.jpg",
                "C:\\old\\Report (2).doc", "notes"},
               {"1", "22", "333", "4444", "5"}));
  const QString summary = form1_->ArchiveSummary();
  form1_->FilterBar1->Start();
  form1_->FilterBar1->Field()->setText(QStringLiteral("zz"));  // something to change from
  form1_->FilterBar1->Field()->setText(typed);
  QStringList captions;
  for (const QString& row : harness::Rows(form1_->ListView1, 1)) captions << row;
  QCOMPARE(captions.join(u' '), shown);
  QCOMPARE(form1_->ArchiveSummary(), summary);
  QVERIFY(summary.contains(QStringLiteral("5 файлов")));
}

// Ctrl+F puts the cursor in the filter's field, which narrows the list as
// one types; Escape there empties it, hides it and goes back to the list.
// The sort order stays.
void ListWindowTest::filterFromKeyboard() {
  QVERIFY(Open({"C:\\b\\ab.txt", "C:\\a\\b.txt", "C:\\c\\c.txt", "C:\\a\\bb.txt"},
               {"1", "2", "3", "4"}));
  QVERIFY(!form1_->FilterBar1->isVisible());
  const QRect list_place = form1_->ListView1->geometry();
  harness::ClickColumnTitle(form1_->ListView1, ui::ArchiveModel::kName);
  form1_->ListView1->setFocus();
  QVERIFY(harness::PressIn(form1_.get(), form1_->ListView1, Qt::Key_F, Qt::ControlModifier));
  QTRY_VERIFY(form1_->FilterBar1->Field()->hasFocus());
  QVERIFY(form1_->FilterBar1->isVisible());
  QTest::keyClicks(form1_->FilterBar1->Field(), QStringLiteral("B"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), (QStringList{"ab.txt", "b.txt", "bb.txt"}));
  QTest::keyClicks(form1_->FilterBar1->Field(), QStringLiteral("b"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), (QStringList{"bb.txt"}));
  QTest::keyClick(form1_->FilterBar1->Field(), Qt::Key_Backspace);
  QCOMPARE(harness::Rows(form1_->ListView1, 1), (QStringList{"ab.txt", "b.txt", "bb.txt"}));
  QTest::keyClick(form1_->FilterBar1->Field(), Qt::Key_Escape);
  QVERIFY(!form1_->FilterBar1->isVisible());
  QCOMPARE(form1_->FilterBar1->Field()->text(), QString());
  QTRY_VERIFY(form1_->ListView1->hasFocus());
  QCOMPARE(harness::Rows(form1_->ListView1, 1),
           (QStringList{"ab.txt", "b.txt", "bb.txt", "c.txt"}));
  QTRY_COMPARE(form1_->ListView1->geometry(), list_place);
}

// With a filter on and nothing selected, extract takes the rows shown, and
// says so; a selection among them takes only the selection.
void ListWindowTest::extractShown() {
  QVERIFY(Open({"C:\\d\\a.txt", "C:\\d\\b.log", "C:\\d\\c.txt"}, {"a", "b", "c"}));
  QCOMPARE(form1_->ToolButton6->toolTip().left(17), QStringLiteral("Извлечь все файлы"));
  form1_->FilterBar1->Start();
  form1_->FilterBar1->Field()->setText(QStringLiteral(".TXT"));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Будут извлечены показанные: 2"));
  QVERIFY(form1_->ToolButton6->toolTip().startsWith(QStringLiteral("Извлечь показанные: 2")));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  form1_->ExtractTo(Path(QStringLiteral("dest")).toStdString());
  QTRY_VERIFY(!form1_->Busy());
  QCOMPARE(harness::Listing(Path(QStringLiteral("dest"))),
           (QStringList{"data", "data/a.txt", "data/c.txt"}));

  harness::SelectRows(form1_->ListView1, {1});
  QCOMPARE(form1_->StatusText(), QStringLiteral("Будут извлечены выбранные: 1"));
  QVERIFY(form1_->ToolButton6->toolTip().startsWith(QStringLiteral("Извлечь выбранные: 1")));
  form1_->ExtractTo(Path(QStringLiteral("dest")).toStdString());
  QTRY_VERIFY(!form1_->Busy());
  QCOMPARE(harness::Listing(Path(QStringLiteral("dest"))),
           (QStringList{"data", "data (2)", "data (2)/c.txt", "data/a.txt", "data/c.txt"}));
}

QUORVEL_WINDOW_TEST_MAIN(ListWindowTest)
#include "list_window_test.moc"
