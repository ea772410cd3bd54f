// The main window's list of members: where each member was stored (the
// "Папка" column, the caption's tooltip), and extraction that keeps the
// folders below those the members share.
#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <memory>
#include <numeric>

#include "Unit1.h"
#include "archive_model.h"
#include "code_page_text.h"
#include "harness.h"
#include "maf/codepage.h"
#include "maf/format.h"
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
  void sortInKeyBlocks_data();
  void sortInKeyBlocks();
  void filterKeepsSortOrder_data();
  void filterKeepsSortOrder();
  void filterDoubleByteNames();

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

void ListWindowTest::sortInKeyBlocks_data() {
  QTest::addColumn<int>("block");  // members whose keys a sort holds at a time
  QTest::newRow("one") << 1;
  QTest::newRow("two") << 2;
  QTest::newRow("three") << 3;
  QTest::newRow("five") << 5;
  QTest::newRow("all at once") << 1000;
}

// Sorting by name orders the captions as the user's language orders words,
// equal captions in directory order both ways round, however many members'
// keys the sort holds at a time.
void ListWindowTest::sortInKeyBlocks() {
  QFETCH(int, block);
  const QStringList names{"C:\\1\\b.txt",  "C:\\2\\B.txt",  "C:\\3\\а.txt",  "C:\\4\\Я.doc",
                          "C:\\5\\10.txt", "C:\\6\\9.txt",  "C:\\7\\_x",     "C:\\8\\a-b",
                          "C:\\9\\ab",     "C:\\10\\A.txt", "C:\\11\\ё.txt", "C:\\12\\е.txt",
                          "C:\\13\\b.txt", "C:\\14\\Ab",    "C:\\15\\b.txt"};
  QList<QByteArray> data;
  for (qsizetype i = 0; i < names.size(); ++i) data << QByteArray(static_cast<int>(i) + 1, 'x');
  QVERIFY(Open(names, data));
  const QStringList directory = harness::Rows(form1_->ListView1, 3);
  QCOMPARE(directory.size(), names.size());
  const auto caption = [&](int member) { return names[member].section(u'\\', -1); };
  std::vector<int> ascending(static_cast<std::size_t>(names.size()));
  std::iota(ascending.begin(), ascending.end(), 0);
  const QCollator collator;
  std::stable_sort(ascending.begin(), ascending.end(),
                   [&](int a, int b) { return collator.compare(caption(a), caption(b)) < 0; });
  std::vector<int> descending(static_cast<std::size_t>(names.size()));
  std::iota(descending.begin(), descending.end(), 0);
  std::stable_sort(descending.begin(), descending.end(),
                   [&](int a, int b) { return collator.compare(caption(a), caption(b)) > 0; });
  const auto rows = [&](const std::vector<int>& order) {
    QStringList shown;
    for (const int member : order) shown << directory[member];
    return shown;
  };

  form1_->SortedModel()->SetKeyBlock(static_cast<std::size_t>(block));
  harness::ClickColumnTitle(form1_->ListView1, ui::ArchiveModel::kName);
  QCOMPARE(harness::Rows(form1_->ListView1, 3), rows(ascending));
  harness::ClickColumnTitle(form1_->ListView1, ui::ArchiveModel::kName);
  QCOMPARE(harness::Rows(form1_->ListView1, 3), rows(descending));
}

void ListWindowTest::filterKeepsSortOrder_data() {
  QTest::addColumn<QList<int>>("clicks");  // columns whose titles are clicked, in turn
  QTest::newRow("directory order") << QList<int>{};
  QTest::newRow("name") << QList<int>{ui::ArchiveModel::kName};
  QTest::newRow("name, descending") << QList<int>{ui::ArchiveModel::kName, ui::ArchiveModel::kName};
  QTest::newRow("size") << QList<int>{ui::ArchiveModel::kSize};
  QTest::newRow("size, descending") << QList<int>{ui::ArchiveModel::kSize, ui::ArchiveModel::kSize};
  QTest::newRow("folder") << QList<int>{ui::ArchiveModel::kFolder};
  QTest::newRow("folder, descending")
      << QList<int>{ui::ArchiveModel::kFolder, ui::ArchiveModel::kFolder};
}

// Keys typed into the filter and taken back show, at each step, the rows of
// the sorted list whose stored names hold the text, in the list's order; a
// row selected among them stands for its own member.
void ListWindowTest::filterKeepsSortOrder() {
  QFETCH(QList<int>, clicks);
  const QStringList names{"C:\\docs\\Alpha.txt",
                          "C:\\docs\\beta.TXT",
                          "D:\\arc\\gamma.log",
                          "C:\\Альфа\\дельта.txt",
                          "notes",
                          "C:\\a\\zeta.dat",
                          "D:\\b\\Eta.txt",
                          "C:\\docs\\alpha2.txt",
                          "D:\\АЛЬФА\\x.log"};
  const QList<QByteArray> data{"12345", "123",  "123456789", "1",       "1234567",
                               "12",    "1234", "123456",    "12345678"};
  QVERIFY(Open(names, data));
  QHash<QString, int> member_of;  // the captions are all different
  for (int member = 0; member < names.size(); ++member) {
    member_of.insert(names[member].section(u'\\', -1), member);
  }
  for (const int column : clicks) harness::ClickColumnTitle(form1_->ListView1, column);
  const QStringList sorted = harness::Rows(form1_->ListView1, 1);
  QCOMPARE(sorted.size(), names.size());

  form1_->FilterBar1->Start();
  for (const QString typed :
       {"A", "Al", "Alp", "Al", "A", "", "TXT", "ЛЬФ", "ьфа\\", "ЛЬФ", "", "a\\", "a"}) {
    form1_->FilterBar1->Field()->setText(typed);
    QStringList expected;
    for (const QString& caption : sorted) {
      if (names[member_of[caption]].contains(typed, Qt::CaseInsensitive)) expected << caption;
    }
    QCOMPARE(harness::Rows(form1_->ListView1, 1), expected);
    if (expected.isEmpty()) continue;
    const int member = member_of[expected.back()];
    harness::SelectRows(form1_->ListView1, {static_cast<int>(expected.size()) - 1});
    QCOMPARE(
        form1_->SortedModel()->SelectedMembers(form1_->ListView1->selectionModel()->selection()),
        std::vector<std::size_t>{static_cast<std::size_t>(member)});
    QCOMPARE(form1_->SortedModel()->mapFromSource(form1_->Model()->index(member, 0)).row(),
             expected.size() - 1);
  }
}

// In a code page of two bytes a character, a name is searched as the text
// it reads as: a second byte that is a backslash's is no backslash.
void ListWindowTest::filterDoubleByteNames() {
  const maf::CodePage shift_jis(932);
  const std::string japanese = maf::EncodeName(u"ソフト.txt", shift_jis);
  QVERIFY(japanese.find("\x83\x5c") != std::string::npos);  // ソ: its second byte is 0x5C
  const std::string plain = "C:\\a\\b.txt";
  const auto start = static_cast<std::int32_t>(maf::DataStart(2));
  const QString archive =
      harness::MakeFile(QDir(dir_->path()), QStringLiteral("sjis.MAF"),
                        harness::ArchiveBytes({{japanese, 1, start}, {plain, 1, start + 1}}, "12"));
  auto answered = harness::AnswerFileDialog(archive);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(answered->done);
  QAction* code_page = nullptr;
  for (QAction* action : form1_->findChildren<QAction*>()) {
    if (action->text() == ui::CodePageText(shift_jis)) code_page = action;
  }
  QVERIFY(code_page != nullptr);
  code_page->trigger();
  QCOMPARE(harness::Rows(form1_->ListView1, 1), (QStringList{"ソフト.txt", "b.txt"}));

  form1_->FilterBar1->Start();
  form1_->FilterBar1->Field()->setText(QStringLiteral("ソ"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), QStringList{"ソフト.txt"});
  form1_->FilterBar1->Field()->setText(QStringLiteral("ト.TXT"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), QStringList{"ソフト.txt"});
  form1_->FilterBar1->Field()->setText(QStringLiteral("a\\"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), QStringList{"b.txt"});
  form1_->FilterBar1->Field()->setText(QStringLiteral("\\"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), QStringList{"b.txt"});
  form1_->FilterBar1->Field()->setText(QStringLiteral("ソ\\"));
  QCOMPARE(harness::Rows(form1_->ListView1, 1), QStringList());
}

QUORVEL_WINDOW_TEST_MAIN(ListWindowTest)
#include "list_window_test.moc"
