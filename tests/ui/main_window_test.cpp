// Drives the main window offscreen, with the packer window joined to it as
// start-up joins them: the real buttons, keys and menu commands are used,
// the real file dialogs and message boxes are answered as they come up, then
// the list, the status bar, the progress bar and the files on disk are
// checked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "codepage.h"
#include "error_box.h"
#include "harness.h"
#include "reader.h"
#include "startup.h"
#include "worker.h"

using harness::AnswerFileDialog;
using harness::FileBytes;
using harness::Listing;
using harness::Member;
using harness::ReadArchiveFile;
using harness::ReadMessageBox;
using harness::Rows;
using unit1::TForm1;
using unit2::TForm2;

namespace {

// The title every message box of this test program has: its file is
// "Quorvel_Main.Tests".
const QString kBoxTitle = QStringLiteral("Quorvel_main");

QString ArchiveNameText() {
  return QString::fromStdU16String(maf::PathToUtf16(unit1::ArchiveName));
}

QString Extracting(const QString& name) {
  return QString::fromUtf16(unit1::kExtractingText) + name;
}

}  // namespace

// Stands in for the desktop's default applications: receives the files the
// window asks the desktop to open.
class DesktopStandIn : public QObject {
  Q_OBJECT

 public:
  DesktopStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~DesktopStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layout();
  void grownWindow();
  void typicalRun();
  void packEmptyList();
  void cancelledDialogs_data();
  void cancelledDialogs();
  void failedOpen_data();
  void failedOpen();
  void namedPipeDoesNotBlock();
  void failedExtract_data();
  void failedExtract();
  void openDamaged_data();
  void openDamaged();
  void usableAfterEachFailure();
  void editCaption_data();
  void editCaption();
  void mainListShowsArchiveAsWritten();
  void cancelExtract();
  void sortMainList_data();
  void sortMainList();
  void extractSelected_data();
  void extractSelected();
  void openMember_data();
  void openMember();
  void dragOut();
  void testArchive_data();
  void testArchive();
  void archiveShownInStatus();
  void filesText_data();
  void filesText();
  void progressWithinLargeMember();
  void progressCoalesced();
  void dropOnMainWindow_data();
  void dropOnMainWindow();
  void keys();
  void quitFromPacker();
  void startArchive_data();
  void startArchive();
  void qtTextsInRussian();
  void messageBoxTitle_data();
  void messageBoxTitle();
  void fullStop_data();
  void fullStop();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString MakeFile(const QString& name, const QByteArray& bytes) const {
    return harness::MakeFile(QDir(dir_->path()), name, bytes);
  }
  // Makes both windows afresh and joins them as start-up does.
  void MakeWindows();
  // Packs `files` with the packer window into `name`.MAF.
  bool Pack(const QStringList& files, const QString& name);
  bool OpenArchive(const QString& path);
  bool Extract(const QString& destination);
  bool RunCommand(const QString& text);
  QAction* ListAction(const QString& text) const;
  // What the main window holds, for comparing before and after.
  QStringList MainState() const;

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
};

void MainWindowTest::init() {
  ui::Job::report_interval = std::chrono::milliseconds(40);
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  MakeWindows();
  QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

void MainWindowTest::cleanup() {
  harness::StopWatches();
  form2_.reset();
  form1_.reset();
  dir_.reset();
}

void MainWindowTest::MakeWindows() {
  form2_.reset();
  form1_ = std::make_unique<TForm1>();
  form2_ = std::make_unique<TForm2>(form1_.get());
  startup::ConnectWindows(*form1_, *form2_);
  form1_->show();
}

bool MainWindowTest::Pack(const QStringList& files, const QString& name) {
  form2_->BitBtn3Click();
  form2_->AddFiles(files);
  QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(name));
  form2_->BitBtn4Click();
  return answered->done && (finished.count() == 1 || finished.wait(10000));
}

bool MainWindowTest::OpenArchive(const QString& path) {
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  return answered->done;
}

bool MainWindowTest::Extract(const QString& destination) {
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  auto answered = AnswerFileDialog(destination);
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  return answered->done && (finished.count() == 1 || finished.wait(10000));
}

QAction* MainWindowTest::ListAction(const QString& text) const {
  for (QAction* action : form1_->ListView1->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Runs a command of the list's context menu and waits for its job.
bool MainWindowTest::RunCommand(const QString& text) {
  QAction* action = ListAction(text);
  if (action == nullptr || !action->isEnabled()) return false;
  QSignalSpy tested(form1_.get(), &TForm1::TestFinished);
  QSignalSpy extracted(form1_.get(), &TForm1::ExtractFinished);
  action->trigger();
  return QTest::qWaitFor([&] { return tested.count() + extracted.count() > 0; }, 10000);
}

QStringList MainWindowTest::MainState() const {
  return QStringList{ArchiveNameText(),
                     QString::number(maf::FileCount),
                     QString::number(form1_->LtvIndex),
                     form1_->StatusText(),
                     QString::number(form1_->ProgressBar1->value()),
                     QString::number(form1_->ProgressBar1->maximum())} +
         Rows(form1_->ListView1);
}

void MainWindowTest::layout() {
  TForm1& form = *form1_;
  QCOMPARE(form.windowTitle(), QStringLiteral("Quorvel"));
  QCOMPARE(form.size(), QSize(483, 367));
  QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(form.font().pixelSize(), 11);

  QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 483, 42));
  // Separators of 8 pixels: one, add files, open, two, extract, one.
  QCOMPARE(form.ToolButton2->geometry(), QRect(8, 0, 57, 42));
  QCOMPARE(form.ToolButton4->geometry(), QRect(65, 0, 57, 42));
  QCOMPARE(form.ToolButton6->geometry(), QRect(138, 0, 57, 42));
  for (QToolButton* button : {form.ToolButton2, form.ToolButton4, form.ToolButton6}) {
    QVERIFY(!button->icon().isNull());
    QVERIFY(!button->toolTip().isEmpty());
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
  }
  QVERIFY(form.ToolButton2->isEnabled());
  QVERIFY(form.ToolButton4->isEnabled());
  QVERIFY(!form.ToolButton6->isEnabled());  // no archive open yet

  const QAbstractItemModel* model = form.ListView1->model();
  QCOMPARE(model->columnCount(), 2);
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Имя файла"));
  QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Размер файла"));
  QCOMPARE(form.ListView1->columnWidth(0), 250);
  QCOMPARE(form.ListView1->columnWidth(1), 200);
  // Several rows can be selected, to extract them.
  QCOMPARE(form.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
  QCOMPARE(form.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);

  QCOMPARE(form.StatusBar1->geometry(), QRect(0, 348, 483, 19));
  QCOMPARE(form.ProgressBar1->geometry(), QRect(330, 350, 150, 15));
  QCOMPARE(form.ProgressBar1->minimum(), 0);
  QCOMPARE(form.ProgressBar1->maximum(), 100);
  QCOMPARE(form.ProgressBar1->value(), 0);

  QCOMPARE(form.OpenDialog1->nameFilters(), QStringList{QStringLiteral("Архив MAF (*.MAF)")});
  QCOMPARE(form.OpenDialog1->fileMode(), QFileDialog::ExistingFile);
  QVERIFY(form.OpenDialog1->testOption(QFileDialog::DontUseNativeDialog));
}

// When the window grows, the toolbar keeps to the top, the status bar to the
// bottom, the list and its last column take up the change, and the progress
// bar keeps its place against the bottom-right corner, over the status bar.
void MainWindowTest::grownWindow() {
  TForm1& form = *form1_;
  form.resize(700, 500);
  QTRY_COMPARE(form.StatusBar1->geometry(), QRect(0, 481, 700, 19));
  QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 700, 42));
  QCOMPARE(form.ListView1->geometry(), QRect(0, 42, 700, 439));
  QCOMPARE(form.ProgressBar1->geometry(), QRect(330 + 217, 350 + 133, 150, 15));
  QVERIFY(form.StatusBar1->geometry().contains(form.ProgressBar1->geometry()));
  QCOMPARE(form.ListView1->columnWidth(0), 250);
  QCOMPARE(form.ListView1->columnWidth(1), 200 + 217);

  form.resize(483, 367);
  QTRY_COMPARE(form.ProgressBar1->geometry(), QRect(330, 350, 150, 15));
  QCOMPARE(form.ListView1->columnWidth(1), 200);
}

void MainWindowTest::typicalRun() {
  ui::Job::report_interval = std::chrono::milliseconds(0);  // every member shown
  const QByteArray bytes[] = {QByteArray("first file\n"), QByteArray(512, 'b'),
                              QByteArray("\0\1\2\3\xff photo", 11)};
  const QString names[] = {QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                           QStringLiteral("фото.bin")};
  QStringList paths;
  for (int i = 0; i < 3; ++i) paths << MakeFile(names[i], bytes[i]);
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("out")));
  const QStringList rows{QStringLiteral("a.txt|11 bytes"), QStringLiteral("b.txt|512 bytes"),
                         QStringLiteral("фото.bin|11 bytes")};

  // The add-files button shows the packer window modally; in it three files
  // are added and packed, then the window is closed.
  bool packed = false;
  auto shown = harness::WhenModal<TForm2>([&](TForm2* form) {
    struct Closer {
      TForm2* form;
      ~Closer() { form->done(QDialog::Rejected); }
    } closer{form};
    for (const QString& path : paths) {
      auto answered = AnswerFileDialog(path);
      QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
      QVERIFY(answered->done);
    }
    QCOMPARE(form->RowCount(), 3);
    QSignalSpy finished(form, &TForm2::PackFinished);
    auto answered = AnswerFileDialog(Path(QStringLiteral("out/photos")));
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    QVERIFY(answered->done);
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    packed = true;
  });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(shown->done);
  QVERIFY(packed);
  QVERIFY(form2_->isHidden());

  const QString archive = Path(QStringLiteral("out/photos.MAF"));
  QCOMPARE(Rows(form1_->ListView1), rows);
  QCOMPARE(form1_->LtvIndex, 3);
  QCOMPARE(ArchiveNameText(), archive);
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(archive, &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{3});
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(members[i].name, paths[i]);
    QCOMPARE(members[i].data, bytes[i]);
  }
  QCOMPARE(QFileInfo(archive).size(), 4 + 3 * 280 + 11 + 512 + 11);

  // Reopened, the list is rebuilt from the archive's directory.
  QVERIFY(OpenArchive(archive));
  QCOMPARE(Rows(form1_->ListView1), rows);
  QCOMPARE(maf::FileCount, 3);

  // Each extraction goes into a new folder named after the archive, and
  // names each member in the status bar in turn as the bar moves.
  QStringList statuses;
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& status) {
    if (status.startsWith(Extracting({}))) statuses << status;
  });
  QString start_folder;
  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  for (const QString& folder : {QStringLiteral("photos"), QStringLiteral("photos (2)")}) {
    statuses.clear();
    QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
    auto answered = AnswerFileDialog(
        destination, [&](QFileDialog* dialog) { start_folder = dialog->directory().path(); });
    QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
    QVERIFY(answered->done);
    QVERIFY(finished.count() == 1 || finished.wait(10000));

    QCOMPARE(start_folder, Path(QStringLiteral("out")));
    QCOMPARE(statuses,
             QStringList({Extracting(names[0]), Extracting(names[1]), Extracting(names[2])}));
    QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
    QCOMPARE(form1_->ProgressBar1->value(), form1_->ProgressBar1->maximum());
    const QString out = destination + u'/' + folder;
    QCOMPARE(Listing(out), QStringList({names[0], names[1], names[2]}));
    for (int i = 0; i < 3; ++i) QCOMPARE(FileBytes(out + u'/' + names[i]), bytes[i]);
  }
}

void MainWindowTest::packEmptyList() {
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("full")));
  QCOMPARE(form1_->ListView1->model()->rowCount(), 1);
  QVERIFY(Pack({}, QStringLiteral("empty")));
  const QString archive = Path(QStringLiteral("empty.MAF"));
  QCOMPARE(FileBytes(archive), QByteArray(4, '\0'));
  QCOMPARE(form1_->ListView1->model()->rowCount(), 0);
  QCOMPARE(form1_->LtvIndex, 0);
  QCOMPARE(ArchiveNameText(), archive);

  // Extracting nothing ends at once on "Готово" with a full bar.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QCOMPARE(form1_->ProgressBar1->value(), form1_->ProgressBar1->maximum());
  QCOMPARE(Listing(Path(QStringLiteral("dest"))), QStringList{QStringLiteral("empty")});
}

void MainWindowTest::cancelledDialogs_data() {
  QTest::addColumn<bool>("extract");
  QTest::newRow("open") << false;
  QTest::newRow("extract") << true;
}

void MainWindowTest::cancelledDialogs() {
  QFETCH(bool, extract);
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("first")));
  const QStringList before = MainState();
  const QStringList files_before = Listing(dir_->path());

  auto cancelled = harness::CancelFileDialog();
  QTest::mouseClick(extract ? form1_->ToolButton6 : form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(cancelled->done);
  QVERIFY(!form1_->Busy());
  QCOMPARE(MainState(), before);
  QCOMPARE(Listing(dir_->path()), files_before);
}

void MainWindowTest::failedOpen_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("vanishes");    // removed once chosen in the dialog
  QTest::addColumn<QString>("message");  // %1: the archive's path
  // Not even the first record is whole.
  QByteArray truncated(200, '\0');
  truncated[0] = 3;
  QTest::newRow("missing") << QByteArray("MAF") << true
                           << "Cannot open file \"%1\". No such file or directory.";
  QTest::newRow("truncated directory")
      << truncated << false
      << "Archive \"%1\" is damaged: its directory of 3 members needs 844 bytes, but the file "
         "has 200.";
  QTest::newRow("shorter than a count")
      << QByteArray("ab") << false << "Archive \"%1\" is damaged: it is shorter than 4 bytes.";
}

// A failed open leaves no archive open, and no status or progress of the
// archive before it.
void MainWindowTest::failedOpen() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, vanishes);
  QFETCH(QString, message);
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("good")));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));

  const QString archive = MakeFile(QStringLiteral("bad.MAF"), bytes);
  auto box = ReadMessageBox();
  auto answered = AnswerFileDialog(archive, {}, [&] {
    if (vanishes) QFile::remove(archive);
  });
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(answered->done);
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->text, message.arg(archive));
  QCOMPARE(box->informative, QString());
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  // No archive is open: the list is empty, extract does nothing, and the
  // status bar and the progress bar are as at the start.
  QCOMPARE(form1_->ListView1->model()->rowCount(), 0);
  QCOMPARE(ArchiveNameText(), QString());
  QCOMPARE(maf::FileCount, 0);
  QCOMPARE(form1_->StatusText(), QString());
  QCOMPARE(form1_->ProgressBar1->value(), 0);
  QVERIFY(!form1_->ToolButton6->isEnabled());
  auto dialog = harness::CancelFileDialog();
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(!dialog->done);
}

// A named pipe with nobody writing to it does not hang the open: it is read
// as a damaged archive.
void MainWindowTest::namedPipeDoesNotBlock() {
  const QString fifo = Path(QStringLiteral("pipe.MAF"));
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  auto box = ReadMessageBox();
  QVERIFY(OpenArchive(fifo));
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->text,
           QStringLiteral("Archive \"%1\" is damaged: it is shorter than 4 bytes.").arg(fifo));
  QCOMPARE(form1_->ListView1->model()->rowCount(), 0);
}

void MainWindowTest::failedExtract_data() {
  QTest::addColumn<int>("cut");                // the archive's length once opened; -1: left whole
  QTest::addColumn<bool>("destination_gone");  // removed once chosen in the dialog
  QTest::addColumn<QStringList>("left");       // what the destination holds afterwards
  QTest::addColumn<QString>("message");        // %1: the archive, %2: the destination
  // Data starts at 4 + 2 * 280 = 564: one.txt 564 to 568, two.txt 569 to 578.
  QTest::newRow("cut in the second member after opening")
      << 572 << false << QStringList{"damaged", "damaged/one.txt"}
      << "Archive \"%1\" is damaged: the data of member 2 \"C:\\\\data\\\\two.txt\" (bytes "
         "569 to 578) lies beyond the end of the file, which has 572 bytes.";
  QTest::newRow("cut in the first member after opening: no empty folder left")
      << 566 << false << QStringList{}
      << "Archive \"%1\" is damaged: the data of member 1 \"C:\\\\data\\\\one.txt\" (bytes "
         "564 to 568) lies beyond the end of the file, which has 566 bytes.";
  QTest::newRow("folder cannot be created")
      << -1 << true << QStringList{}
      << "Cannot create folder \"%2/damaged\". No such file or directory.";
}

// A failed extraction shows its message, says in the status bar that it
// failed, keeps the members finished before, and leaves no folder it made
// for nothing.
void MainWindowTest::failedExtract() {
  QFETCH(int, cut);
  QFETCH(bool, destination_gone);
  QFETCH(QStringList, left);
  QFETCH(QString, message);
  const qint32 start = 4 + 2 * 280;
  const std::vector<maf::TFileNfo> records{{"C:\\data\\one.txt", 5, start},
                                           {"C:\\data\\two.txt", 10, start + 5}};
  const QString archive =
      MakeFile(QStringLiteral("damaged.MAF"), harness::ArchiveBytes(records, "111112222222222"));
  QVERIFY(OpenArchive(archive));
  QCOMPARE(form1_->ListView1->model()->rowCount(), 2);

  // The extraction before ends on "Готово"; the failed one must not say so.
  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("before")));
  QVERIFY(Extract(Path(QStringLiteral("before"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  // The archive is cut short behind the window's back.
  if (cut >= 0) QVERIFY(QFile::resize(archive, cut));

  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  auto box = ReadMessageBox();
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  auto answered = AnswerFileDialog(destination, {}, [&] {
    if (destination_gone) QDir(destination).removeRecursively();
  });
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(
      box->text,
      message.replace(QStringLiteral("%1"), archive).replace(QStringLiteral("%2"), destination));
  QCOMPARE(box->icon, QMessageBox::Critical);

  QCOMPARE(Listing(destination), left);
  if (left.contains(QStringLiteral("damaged/one.txt"))) {
    QCOMPARE(FileBytes(Path(QStringLiteral("dest/damaged/one.txt"))), QByteArray("11111"));
  }
  QCOMPARE(form1_->StatusText(), QStringLiteral("Извлечение не удалось"));
  QVERIFY(form1_->ProgressBar1->value() < form1_->ProgressBar1->maximum());
  QVERIFY(form1_->ToolButton4->isEnabled());

  // Opening an archive starts the status and the bar afresh.
  if (cut >= 0) {
    QVERIFY(QFile::remove(archive));
    QVERIFY(
        !MakeFile(QStringLiteral("damaged.MAF"), harness::ArchiveBytes(records, "111112222222222"))
             .isEmpty());
  }
  QVERIFY(OpenArchive(archive));
  QCOMPARE(
      form1_->StatusText(),
      QStringLiteral("damaged.MAF — 2 файла, %1 bytes").arg(records[0].size + records[1].size));
  QCOMPARE(form1_->ProgressBar1->value(), 0);
}

void MainWindowTest::openDamaged_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("rows");
  // The tooltip of each row: empty for those that can be taken out.
  QTest::addColumn<QStringList>("tips");
  QTest::addColumn<QString>("informative");
  QTest::addColumn<QStringList>("written");  // what extract writes
  const std::vector<maf::TFileNfo> two{{"C:\\one.txt", 5, 564}, {"C:\\two.txt", 10, 569}};
  const QString reason =
      QStringLiteral("Its data (bytes 569 to 578) lies beyond the end of the file (572 bytes).");
  QTest::newRow("cut short in the second member")
      << harness::ArchiveBytes(two, "11111222")
      << QStringList{"one.txt|5 bytes", "two.txt|10 bytes"} << QStringList{QString(), reason}
      << QStringLiteral("Member 2 \"C:\\\\two.txt\": ") + reason.mid(0, 1).toLower() +
             reason.mid(1) + QStringLiteral("\n\nИзвлечь можно 1 файл, остальные в списке серые.")
      << QStringList{"cut", "cut/one.txt"};
  // Three records: data starts at 844. a and b share bytes; c is alone.
  const std::vector<maf::TFileNfo> overlapping{
      {"C:\\a.txt", 5, 844}, {"C:\\b.txt", 10, 844}, {"C:\\c.txt", 3, 854}};
  QTest::newRow("overlapping members")
      << harness::ArchiveBytes(overlapping, "1111122222333") << QStringList{"a.txt|5 bytes", "b.txt|10 bytes", "c.txt|3 bytes"}
      << QStringList{"Its data (bytes 844 to 848) overlaps that of member 2 \"C:\\\\b.txt\" (bytes 844 to 853).",
                     "Its data (bytes 844 to 853) overlaps that of member 1 \"C:\\\\a.txt\" (bytes 844 to 848).",
                     QString()}
      << QStringLiteral("Member 1 \"C:\\\\a.txt\": its data (bytes 844 to 848) overlaps that of member 2 \"C:\\\\b.txt\" (bytes 844 to 853).\n"
                        "Member 2 \"C:\\\\b.txt\": its data (bytes 844 to 853) overlaps that of member 1 \"C:\\\\a.txt\" (bytes 844 to 848).\n\n"
                        "Извлечь можно 1 файл, остальные в списке серые.")
      << QStringList{"cut", "cut/c.txt"};
  // The directory is cut in its third record: the first two are listed,
  // and of those only the empty member can be taken out (the second's data
  // would lie where the directory should go).
  QByteArray directory_cut =
      harness::ArchiveBytes({{"C:\\empty", 0, 0}, {"C:\\b.txt", 5, 564}, {"C:\\c.txt", 1, 569}},
                            "bbbbbc")
          .left(4 + 2 * 280 + 100);
  QTest::newRow("directory cut short")
      << directory_cut << QStringList{"empty|0 bytes", "b.txt|5 bytes"}
      << QStringList{QString(),
                     "Its data (bytes 564 to 568) lies inside the count and directory (bytes 0 to "
                     "843)."}
      << QStringLiteral(
             "Its directory of 3 members needs 844 bytes, but the file has 664.\n"
             "Member 2 \"C:\\\\b.txt\": its data (bytes 564 to 568) lies inside the count and "
             "directory (bytes 0 to 843).\n"
             "Member 3: its directory record is cut short by the end of the file.\n\n"
             "Извлечь можно 1 файл, остальные в списке серые.")
      << QStringList{"cut", "cut/empty"};
}

// A damaged archive opens with a box saying what is damaged; the list shows
// every member whose record is whole, those that cannot be taken out greyed
// with the reason as their tooltip; extract writes the others, and asked for
// damaged ones alone, says there is nothing to write.
void MainWindowTest::openDamaged() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, rows);
  QFETCH(QStringList, tips);
  QFETCH(QString, informative);
  QFETCH(QStringList, written);
  const QString archive = MakeFile(QStringLiteral("cut.MAF"), bytes);
  auto box = ReadMessageBox();
  QVERIFY(OpenArchive(archive));
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->icon, QMessageBox::Warning);
  QCOMPARE(box->text, QStringLiteral("Архив cut.MAF повреждён."));
  QCOMPARE(box->informative, informative);
  QCOMPARE(ArchiveNameText(), archive);
  QCOMPARE(Rows(form1_->ListView1), rows);

  const QAbstractItemModel* model = form1_->ListView1->model();
  const QColor normal = form1_->ListView1->palette().color(QPalette::Active, QPalette::Text);
  int lost_row = -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    for (int column = 0; column < 2; ++column) {
      const QModelIndex index = model->index(row, column);
      QCOMPARE(index.data(Qt::ToolTipRole).toString(), tips[row]);
      const QVariant foreground = index.data(Qt::ForegroundRole);
      QCOMPARE(foreground.isValid(), !tips[row].isEmpty());
      if (foreground.isValid()) QVERIFY(foreground.value<QBrush>().color() != normal);
    }
    if (!tips[row].isEmpty()) lost_row = row;
  }

  // The damaged member alone: nothing to write, and no folder made.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  harness::SelectRows(form1_->ListView1, {lost_row});
  auto nothing = ReadMessageBox();
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QVERIFY(nothing->seen());
  QCOMPARE(nothing->icon, QMessageBox::Information);
  QCOMPARE(nothing->text, QStringLiteral("Выбранные файлы повреждены: извлечь нечего."));
  QCOMPARE(Listing(Path(QStringLiteral("dest"))), QStringList());

  // None selected: every member that can be taken out.
  form1_->ListView1->clearSelection();
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QCOMPARE(Listing(Path(QStringLiteral("dest"))), written);
  for (const QString& file : written.mid(1)) {
    const QString name = file.mid(4);
    int row = 0;
    while (row < rows.size() && !rows[row].startsWith(name + u'|')) ++row;
    QVERIFY(row < rows.size());
    QCOMPARE(FileBytes(Path("dest/" + file)).size(),
             model->index(row, 1).data(ui::kSortRole).toLongLong());
  }
}

// After each kind of failure (a damaged archive opened, a pack that fails,
// an extraction that fails) exactly one box is shown, and the next command
// works as if nothing had happened.
void MainWindowTest::usableAfterEachFailure() {
  int boxes = 0;
  const auto expect_one_box = [&](const std::function<bool()>& command) {
    auto box = ReadMessageBox();
    const bool ran = command();
    if (box->seen()) ++boxes;
    return ran && box->seen();
  };

  // A damaged archive: a count of 3 with no directory behind it.
  QVERIFY(expect_one_box(
      [&] { return OpenArchive(MakeFile(QStringLiteral("cut.MAF"), QByteArray("\3\0\0\0", 4))); }));
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("good")));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});

  // A pack whose source has gone.
  const QString b = MakeFile(QStringLiteral("b.txt"), "defg");
  form2_->BitBtn3Click();
  form2_->AddFiles({b});
  QVERIFY(QFile::remove(b));
  QVERIFY(expect_one_box([&] {
    QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
    auto answered = AnswerFileDialog(Path(QStringLiteral("bad")));
    form2_->BitBtn4Click();
    return answered->done && (finished.count() == 1 || finished.wait(10000));
  }));
  QVERIFY(!QFile::exists(Path(QStringLiteral("bad.MAF"))));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});
  QVERIFY(Pack({MakeFile(QStringLiteral("c.txt"), "hello")}, QStringLiteral("second")));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("c.txt|5 bytes")});

  // An archive whose one member's data runs past its end: opened with a
  // box saying so, and extract has nothing to write.
  QVERIFY(expect_one_box([&] {
    return OpenArchive(MakeFile(QStringLiteral("short.MAF"),
                                harness::ArchiveBytes({{"C:\\long.txt", 100, 4 + 280}}, "short")));
  }));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(expect_one_box([&] { return Extract(Path(QStringLiteral("dest"))); }));
  QCOMPARE(Listing(Path(QStringLiteral("dest"))), QStringList());

  QVERIFY(OpenArchive(Path(QStringLiteral("second.MAF"))));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/second/c.txt"))), QByteArray("hello"));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QCOMPARE(boxes, 4);
}

void MainWindowTest::editCaption_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<bool>("editable");
  QTest::newRow("caption") << 0 << true;
  QTest::newRow("size") << 1 << false;
}

void MainWindowTest::editCaption() {
  QFETCH(int, column);
  QFETCH(bool, editable);
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("one")));
  QStringList expected = MainState();

  ui::ReportView* list = form1_->ListView1;
  list->setCurrentIndex(list->model()->index(0, column));
  QTest::keyClick(list, Qt::Key_F2);
  auto* editor = list->viewport()->findChild<QLineEdit*>();
  QCOMPARE(editor != nullptr, editable);
  if (editor != nullptr) {
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop.
    QTRY_COMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("renamed"));
    expected[6].replace(QStringLiteral("a.txt|"), QStringLiteral("renamed|"));
  }
  // Only the caption changes; nothing else of the row or the window does.
  QCOMPARE(MainState(), expected);
}

void MainWindowTest::mainListShowsArchiveAsWritten() {
  // The packer row keeps its own caption and the size measured when it was
  // added; the main list shows what the archive holds.
  const QString path = MakeFile(QStringLiteral("a.txt"), QByteArray(10, 'a'));
  form2_->AddFiles({path});
  QAbstractItemModel* packer_rows = form2_->ListView1->model();
  QVERIFY(packer_rows->setData(packer_rows->index(0, 0), QStringLiteral("renamed")));
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write("bbbbb"), 5);
  }
  QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(QStringLiteral("p")));
  form2_->BitBtn4Click();
  QVERIFY(answered->done && (finished.count() == 1 || finished.wait(10000)));
  QCOMPARE(Rows(form2_->ListView1), QStringList{QStringLiteral("renamed|10 bytes|") + path});
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|15 bytes")});
  bool well_formed = false;
  const auto members = ReadArchiveFile(Path(QStringLiteral("p.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].size, 15);
}

void MainWindowTest::cancelExtract() {
  // Many members, so that the stop comes long before the last.
  const int count = 3000;
  QStringList names;
  QList<QByteArray> data;
  for (int i = 0; i < count; ++i) {
    names << QStringLiteral("C:\\m%1").arg(i, 5, 10, QLatin1Char('0'));
    data << QByteArray(3, 'x');
  }
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("many.MAF"), harness::ArchiveOf(names, data))));

  // Stops the extraction at its first report, checking what the window
  // offers while the work runs.
  bool busy_window_checked = false;
  bool stopped = false;
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& status) {
    if (stopped || !status.startsWith(Extracting({}))) return;
    stopped = true;
    busy_window_checked =
        form1_->Busy() && !form1_->ToolButton2->isEnabled() && !form1_->ToolButton4->isEnabled() &&
        form1_->ToolButton6->isEnabled() &&
        form1_->ToolButton6->toolTip() == QStringLiteral("Остановить извлечение (Ctrl+E)");
    QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  auto box = ReadMessageBox();
  QVERIFY(Extract(Path(QStringLiteral("dest"))));

  QVERIFY(busy_window_checked);
  QVERIFY(!box->seen());
  QCOMPARE(form1_->StatusText(), QStringLiteral("Извлечение прервано"));
  QVERIFY(form1_->ProgressBar1->value() < form1_->ProgressBar1->maximum());
  // The members finished stay, whole, in directory order; the one in hand
  // leaves nothing.
  const QStringList left = Listing(Path(QStringLiteral("dest/many")));
  QVERIFY2(left.size() < count, qPrintable(QString::number(left.size())));
  for (qsizetype i = 0; i < left.size(); ++i) {
    QCOMPARE(left[i], QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')));
    QCOMPARE(FileBytes(Path(QStringLiteral("dest/many/")) + left[i]), QByteArray(3, 'x'));
  }
  QVERIFY(!form1_->Busy());
  QVERIFY(form1_->ToolButton4->isEnabled());
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Извлечь файлы (Ctrl+E)"));
}

void MainWindowTest::sortMainList_data() {
  QTest::addColumn<QList<int>>("clicks");  // columns whose titles are clicked, in turn
  QTest::addColumn<QStringList>("shown");
  // Directory order: one/a.txt 10 bytes, b.txt 9, two/a.txt 100, c.txt 2.
  QTest::newRow("name") << QList<int>{0}
                        << QStringList{"a.txt|10 bytes", "a.txt|100 bytes", "b.txt|9 bytes",
                                       "c.txt|2 bytes"};
  QTest::newRow("name, descending")
      << QList<int>{0, 0}
      << QStringList{"c.txt|2 bytes", "b.txt|9 bytes", "a.txt|10 bytes", "a.txt|100 bytes"};
  QTest::newRow("size, as numbers")
      << QList<int>{1}
      << QStringList{"c.txt|2 bytes", "b.txt|9 bytes", "a.txt|10 bytes", "a.txt|100 bytes"};
  QTest::newRow("size, descending")
      << QList<int>{1, 1}
      << QStringList{"a.txt|100 bytes", "a.txt|10 bytes", "b.txt|9 bytes", "c.txt|2 bytes"};
  QTest::newRow("size, then name")
      << QList<int>{1, 0}
      << QStringList{"a.txt|10 bytes", "a.txt|100 bytes", "b.txt|9 bytes", "c.txt|2 bytes"};
}

void MainWindowTest::sortMainList() {
  QFETCH(QList<int>, clicks);
  QFETCH(QStringList, shown);
  ui::Job::report_interval = std::chrono::milliseconds(0);
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("one")));
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("two")));
  const QStringList sources{MakeFile(QStringLiteral("one/a.txt"), QByteArray(10, '1')),
                            MakeFile(QStringLiteral("b.txt"), QByteArray(9, 'b')),
                            MakeFile(QStringLiteral("two/a.txt"), QByteArray(100, '2')),
                            MakeFile(QStringLiteral("c.txt"), QByteArray(2, 'c'))};
  const QStringList directory_order{"a.txt|10 bytes", "b.txt|9 bytes", "a.txt|100 bytes",
                                    "c.txt|2 bytes"};
  QVERIFY(Pack(sources, QStringLiteral("sorted")));
  const QString archive = Path(QStringLiteral("sorted.MAF"));
  const QByteArray archive_bytes = FileBytes(archive);
  QTreeView* list = form1_->ListView1;
  QCOMPARE(Rows(list), directory_order);
  QVERIFY(!list->header()->isSortIndicatorShown());

  for (const int column : clicks) harness::ClickColumnTitle(list, column);
  QCOMPARE(Rows(list), shown);
  QVERIFY(list->header()->isSortIndicatorShown());
  QCOMPARE(list->header()->sortIndicatorSection(), clicks.back());
  QCOMPARE(form1_->LtvIndex, 4);

  // Extraction keeps to the archive's order: the members are named in that
  // order, and the second a.txt is the one numbered.
  QStringList statuses;
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& status) {
    if (status.startsWith(Extracting({}))) statuses << status;
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(statuses, QStringList({Extracting("a.txt"), Extracting("b.txt"), Extracting("a.txt"),
                                  Extracting("c.txt")}));
  const QString out = Path(QStringLiteral("dest/sorted"));
  QCOMPARE(FileBytes(out + QStringLiteral("/a.txt")), QByteArray(10, '1'));
  QCOMPARE(FileBytes(out + QStringLiteral("/a (2).txt")), QByteArray(100, '2'));
  QCOMPARE(FileBytes(archive), archive_bytes);
  QCOMPARE(Rows(list), shown);  // the extraction leaves the view as it was

  // Reopening, and packing, show directory order again.
  QVERIFY(OpenArchive(archive));
  QCOMPARE(Rows(list), directory_order);
  QVERIFY(!list->header()->isSortIndicatorShown());
  for (const int column : clicks) harness::ClickColumnTitle(list, column);
  QCOMPARE(Rows(list), shown);
  QVERIFY(Pack(sources, QStringLiteral("again")));
  QCOMPARE(Rows(list), directory_order);
  QVERIFY(!list->header()->isSortIndicatorShown());
}

void MainWindowTest::extractSelected_data() {
  QTest::addColumn<bool>("sorted");          // the list sorted by size, descending
  QTest::addColumn<QList<int>>("selected");  // rows as shown
  QTest::addColumn<QStringList>("written");  // in the order written
  // Directory order: a.txt 1 byte, b.txt 22, c.txt 333, d.txt 4444.
  QTest::newRow("none selected: all")
      << false << QList<int>{} << QStringList{"a.txt", "b.txt", "c.txt", "d.txt"};
  QTest::newRow("one") << false << QList<int>{2} << QStringList{"c.txt"};
  QTest::newRow("two apart") << false << QList<int>{3, 0} << QStringList{"a.txt", "d.txt"};
  QTest::newRow("sorted view, in directory order")
      << true << QList<int>{0, 2} << QStringList{"b.txt", "d.txt"};
}

// Extract writes the selected members, in the archive's order, or all of
// them when none is selected.
void MainWindowTest::extractSelected() {
  QFETCH(bool, sorted);
  QFETCH(QList<int>, selected);
  QFETCH(QStringList, written);
  ui::Job::report_interval = std::chrono::milliseconds(0);
  const QStringList names{"a.txt", "b.txt", "c.txt", "d.txt"};
  QList<QByteArray> data;
  for (int i = 0; i < 4; ++i) data << QByteArray(QString::number(i + 1).repeated(i + 1).toLatin1());
  const QString archive =
      MakeFile(QStringLiteral("four.MAF"),
               harness::ArchiveOf({"C:\\a.txt", "C:\\b.txt", "C:\\c.txt", "C:\\d.txt"}, data));
  QVERIFY(OpenArchive(archive));
  if (sorted) {
    harness::ClickColumnTitle(form1_->ListView1, 1);
    harness::ClickColumnTitle(form1_->ListView1, 1);
    QCOMPARE(Rows(form1_->ListView1).front(), QStringLiteral("d.txt|4 bytes"));
  }
  harness::SelectRows(form1_->ListView1, selected);

  QStringList statuses;
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& status) {
    if (status.startsWith(Extracting({}))) statuses << status;
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QStringList expected_listing{QStringLiteral("four")};
  QStringList expected_statuses;
  for (const QString& name : written) {
    expected_listing << QStringLiteral("four/") + name;
    expected_statuses << Extracting(name);
    QCOMPARE(FileBytes(Path(QStringLiteral("dest/four/") + name)),
             data[static_cast<int>(names.indexOf(name))]);
  }
  QCOMPARE(Listing(Path(QStringLiteral("dest"))), expected_listing);
  QCOMPARE(statuses, expected_statuses);
}

void MainWindowTest::openMember_data() {
  QTest::addColumn<bool>("double_click");
  QTest::newRow("double click") << true;
  QTest::newRow("Enter") << false;
}

// Double-click or Enter on a member extracts it into a private temporary
// folder and hands it to the desktop's application for its type; the
// folder goes when the window does.
void MainWindowTest::openMember() {
  QFETCH(bool, double_click);
  DesktopStandIn desktop;
  const QString archive =
      MakeFile(QStringLiteral("docs.MAF"),
               harness::ArchiveOf({"C:\\docs\\one.txt", "C:\\docs\\two.txt"}, {"first", "second"}));
  QVERIFY(OpenArchive(archive));
  // Sorted by name, descending: the member of the row is the one opened.
  harness::ClickColumnTitle(form1_->ListView1, 0);
  harness::ClickColumnTitle(form1_->ListView1, 0);
  QCOMPARE(Rows(form1_->ListView1).front(), QStringLiteral("two.txt|6 bytes"));

  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  ui::ReportView* list = form1_->ListView1;
  const QModelIndex first = list->model()->index(0, 0);
  if (double_click) {
    // As the window system delivers it: a click, then the second press as a
    // double click.
    const QPoint at = list->visualRect(first).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  } else {
    list->setCurrentIndex(first);
    QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Return));
  }
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QCOMPARE(desktop.opened.size(), 1);
  const QUrl url = desktop.opened.front();
  QVERIFY(url.isLocalFile());
  const QString file = url.toLocalFile();
  QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("two.txt"));
  QCOMPARE(FileBytes(file), QByteArray("second"));
  QVERIFY(!file.startsWith(dir_->path()));
  // A folder that only this user can read.
  const QFileInfo folder(QFileInfo(file).absolutePath() + QStringLiteral("/.."));
  QCOMPARE(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
           QFileDevice::Permissions());
  QCOMPARE(Listing(Path({})), QStringList{QStringLiteral("docs.MAF")});

  form2_.reset();
  form1_.reset();
  QVERIFY(!QFile::exists(file));
  QVERIFY(!QFileInfo::exists(folder.absoluteFilePath()));
}

// Members dragged out of the list are extracted, with the names extraction
// gives, into temporary copies that the drag carries as files.
void MainWindowTest::dragOut() {
  const QString archive = MakeFile(
      QStringLiteral("drag.MAF"),
      harness::ArchiveOf({"C:\\one\\a.txt", "D:\\two\\a.txt", "..\\..\\evil.txt", "C:\\b.txt"},
                         {"first a", "second a", "evil", "b"}));
  QVERIFY(OpenArchive(archive));
  ui::ReportView* list = form1_->ListView1;
  QVERIFY(list->dragEnabled());
  QCOMPARE(list->model()->supportedDragActions(), Qt::DropActions(Qt::CopyAction));
  QVERIFY(list->model()->mimeTypes().contains(QStringLiteral("text/uri-list")));
  harness::SelectRows(list, {0, 1, 2});

  std::unique_ptr<QMimeData> data(
      list->model()->mimeData(list->selectionModel()->selectedIndexes()));
  QVERIFY(data != nullptr);
  const QList<QUrl> urls = data->urls();
  QCOMPARE(urls.size(), 3);
  QStringList names;
  QStringList contents;
  for (const QUrl& url : urls) {
    QVERIFY(url.isLocalFile());
    names << QFileInfo(url.toLocalFile()).fileName();
    contents << QString::fromLatin1(FileBytes(url.toLocalFile()));
    QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(),
             QFileInfo(urls.front().toLocalFile()).absolutePath());
  }
  QCOMPARE(names, QStringList({"a.txt", "a (2).txt", "evil.txt"}));
  QCOMPARE(contents, QStringList({"first a", "second a", "evil"}));
  QCOMPARE(Listing(dir_->path()), QStringList{QStringLiteral("drag.MAF")});

  // A second drag of the same member gets copies of its own.
  list->selectionModel()->select(list->model()->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  std::unique_ptr<QMimeData> again(
      list->model()->mimeData(list->selectionModel()->selectedIndexes()));
  QVERIFY(again != nullptr);
  QCOMPARE(again->urls().size(), 1);
  QVERIFY(again->urls().front() != urls.front());
  QCOMPARE(FileBytes(again->urls().front().toLocalFile()), QByteArray("first a"));

  // The copies go when the window does.
  form2_.reset();
  form1_.reset();
  for (const QUrl& url : urls) QVERIFY(!QFile::exists(url.toLocalFile()));
}

void MainWindowTest::testArchive_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("icon");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("informative");
  QTest::addColumn<int>("details");  // lines of the box's details; 0: none
  QTest::addColumn<QString>("status");
  QTest::newRow("sound") << harness::ArchiveOf(
                                {"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"},
                                {QByteArray(11, 'a'), QByteArray(512, 'b'), QByteArray(4, 'c')})
                         << int{QMessageBox::Information} << "Архив test.MAF в порядке."
                         << "3 файла, 527 bytes." << 0 << "Архив в порядке";
  const qint32 start = 4 + 3 * 280;
  QTest::newRow("two members beyond the end")
      << harness::ArchiveBytes({{"C:\\a.txt", 1, start},
                                {"C:\\data\\two.txt", 100, start + 1},
                                {"C:\\c.txt", 1, start + 101}},
                               "ab")
      << int{QMessageBox::Warning} << "Архив test.MAF повреждён."
      << "The data of member 2 \"C:\\\\data\\\\two.txt\" (bytes 845 to 944) lies beyond the "
         "end of the file, which has 846 bytes.\nThe data of member 3 \"C:\\\\c.txt\" (bytes 945 "
         "to 945) lies beyond the end of the file, which has 846 bytes."
      << 0 << "Архив повреждён";
  // Twelve members, each one byte beyond the end: ten are listed, all twelve
  // in the details.
  std::vector<maf::TFileNfo> records;
  const qint32 twelve_start = 4 + 12 * 280;
  for (int i = 0; i < 12; ++i) {
    records.push_back({"m" + std::to_string(i + 1), 2, twelve_start + 2 * i});
  }
  QString listed;
  for (int i = 1; i <= 10; ++i) {
    listed += QStringLiteral(
                  "The data of member %1 \"m%1\" (bytes %2 to %3) lies beyond the end "
                  "of the file, which has %4 bytes.\n")
                  .arg(i)
                  .arg(twelve_start + 2 * (i - 1))
                  .arg(twelve_start + 2 * (i - 1) + 1)
                  .arg(twelve_start);
  }
  QTest::newRow("twelve faults") << harness::ArchiveBytes(records, {}) << int{QMessageBox::Warning}
                                 << "Архив test.MAF повреждён."
                                 << listed + QStringLiteral("Ошибок всего: 12.") << 12
                                 << "Архив повреждён";
}

// Testing runs the library's verification and shows what it found, naming
// each damaged member.
void MainWindowTest::testArchive() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, icon);
  QFETCH(QString, text);
  QFETCH(QString, informative);
  QFETCH(int, details);
  QFETCH(QString, status);
  const QString archive = MakeFile(QStringLiteral("test.MAF"), bytes);
  // A damaged archive says so when it is opened already.
  auto opened = icon == QMessageBox::Warning ? ReadMessageBox() : nullptr;
  QVERIFY(OpenArchive(archive));
  if (opened) QTRY_VERIFY(opened->seen());
  QVERIFY(ListAction(QStringLiteral("Проверить архив"))->isEnabled());
  auto box = ReadMessageBox();
  QVERIFY(RunCommand(QStringLiteral("Проверить архив")));
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(int{box->icon}, icon);
  QCOMPARE(box->text, text);
  QCOMPARE(box->informative, informative);
  QCOMPARE(box->details.isEmpty() ? 0 : box->details.split(u'\n').size(), details);
  QCOMPARE(form1_->StatusText(), status);
  QVERIFY(!form1_->Busy());
  QCOMPARE(Listing(dir_->path()), QStringList{QStringLiteral("test.MAF")});

  // An archive gone since it was opened cannot be tested at all.
  QVERIFY(QFile::remove(archive));
  auto failure = ReadMessageBox();
  QVERIFY(RunCommand(QStringLiteral("Проверить архив")));
  QVERIFY(failure->seen());
  QCOMPARE(failure->icon, QMessageBox::Critical);
  QCOMPARE(failure->text,
           QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(archive));
}

// The status bar names the open archive, its members and their size; the
// caption stays.
void MainWindowTest::archiveShownInStatus() {
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), QByteArray(100, 'a')),
                MakeFile(QStringLiteral("b.txt"), QByteArray(23, 'b'))},
               QStringLiteral("info")));
  QCOMPARE(form1_->StatusText(), QStringLiteral("info.MAF — 2 файла, 123 bytes"));
  const QString one = MakeFile(QStringLiteral("one.MAF"), harness::ArchiveOf({"x"}, {"12345"}));
  QVERIFY(OpenArchive(one));
  QCOMPARE(form1_->StatusText(), QStringLiteral("one.MAF — 1 файл, 5 bytes"));
  QCOMPARE(form1_->windowTitle(), QStringLiteral("Quorvel"));
}

void MainWindowTest::filesText_data() {
  QTest::addColumn<qint64>("count");
  QTest::addColumn<QString>("text");
  const struct {
    qint64 count;
    const char* text;
  } cases[] = {{0, "0 файлов"},      {1, "1 файл"},     {2, "2 файла"},    {4, "4 файла"},
               {5, "5 файлов"},      {11, "11 файлов"}, {12, "12 файлов"}, {14, "14 файлов"},
               {21, "21 файл"},      {22, "22 файла"},  {101, "101 файл"}, {111, "111 файлов"},
               {1000, "1000 файлов"}};
  for (const auto& c : cases) QTest::newRow(c.text) << c.count << QString::fromUtf8(c.text);
}

void MainWindowTest::filesText() {
  QFETCH(qint64, count);
  QFETCH(QString, text);
  QCOMPARE(unit1::FilesText(count), text);
}

// The bar moves while a large member is copied, not only when it is done.
void MainWindowTest::progressWithinLargeMember() {
  ui::Job::report_interval = std::chrono::milliseconds(0);
  const qint32 size = 80 << 20;  // copied in steps of 32 MiB
  const QString archive = MakeFile(QStringLiteral("large.MAF"),
                                   harness::ArchiveBytes({{"C:\\large.bin", size, 4 + 280}}, {}));
  QVERIFY(QFile::resize(archive, 4 + 280 + qint64{size}));  // sparse
  QVERIFY(OpenArchive(archive));
  QList<int> values;
  QStringList statuses;
  connect(form1_->ProgressBar1, &QProgressBar::valueChanged, form1_.get(), [&](int value) {
    values << value;
    statuses << form1_->StatusText();
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QCOMPARE(QFileInfo(Path(QStringLiteral("dest/large/large.bin"))).size(), qint64{size});
  const int maximum = form1_->ProgressBar1->maximum();
  QList<int> between;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (values[i] > 0 && values[i] < maximum) {
      between << values[i];
      QCOMPARE(statuses[i], Extracting(QStringLiteral("large.bin")));
    }
  }
  QVERIFY2(between.size() >= 2, qPrintable(QString::number(between.size())));
  QVERIFY(std::is_sorted(between.begin(), between.end()));
}

// Extracting many small members does not wait for the window at each: the
// status and the bar are updated a few dozen times a second at most, each
// time naming the member in hand.
void MainWindowTest::progressCoalesced() {
  const int count = 3000;
  QStringList names;
  QList<QByteArray> data;
  for (int i = 0; i < count; ++i) {
    names << QStringLiteral("C:\\m%1").arg(i, 5, 10, QLatin1Char('0'));
    data << QByteArray(1, 'x');
  }
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("many.MAF"), harness::ArchiveOf(names, data))));
  QStringList statuses;
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(),
          [&](const QString& status) { statuses << status; });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QElapsedTimer timer;
  timer.start();
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  form1_->ExtractTo(Path(QStringLiteral("dest")).toStdU16String());
  QVERIFY(finished.wait(60000));
  const qint64 elapsed = timer.elapsed();
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
  QCOMPARE(Listing(Path(QStringLiteral("dest/many"))).size(), count);

  QCOMPARE(statuses.takeLast(), QStringLiteral("Готово"));
  QVERIFY2(statuses.size() <= elapsed / 40 + 3,
           qPrintable(QStringLiteral("%1 updates in %2 ms").arg(statuses.size()).arg(elapsed)));
  QString previous;
  for (const QString& status : statuses) {
    QVERIFY2(status.startsWith(Extracting(QStringLiteral("m"))), qPrintable(status));
    QVERIFY(status >= previous);
    previous = status;
  }
}

void MainWindowTest::dropOnMainWindow_data() {
  QTest::addColumn<QStringList>("dragged");
  QTest::addColumn<bool>("taken");
  QTest::addColumn<QString>("opened");   // the archive open afterwards, or empty
  QTest::addColumn<QString>("message");  // %1: the test's folder
  QTest::newRow("archive") << QStringList{"two.MAF"} << true << "two.MAF" << QString();
  QTest::newRow("lower-case extension")
      << QStringList{"lower.maf"} << true << "lower.maf" << QString();
  QTest::newRow("damaged archive")
      << QStringList{"damaged.MAF"} << true << QString()
      << "Archive \"%1/damaged.MAF\" is damaged: it is shorter than 4 bytes.";
  QTest::newRow("two archives") << QStringList{"two.MAF", "lower.maf"} << false << "one.MAF"
                                << QString();
  QTest::newRow("not an archive") << QStringList{"a.txt"} << false << "one.MAF" << QString();
  QTest::newRow("archive on the web")
      << QStringList{"https://example.org/two.MAF"} << false << "one.MAF" << QString();
}

void MainWindowTest::dropOnMainWindow() {
  QFETCH(QStringList, dragged);
  QFETCH(bool, taken);
  QFETCH(QString, opened);
  QFETCH(QString, message);
  const QString a = MakeFile(QStringLiteral("a.txt"), "abc");
  const QString b = MakeFile(QStringLiteral("b.txt"), "defgh");
  QVERIFY(Pack({a, b}, QStringLiteral("two")));
  QVERIFY(QFile::copy(Path(QStringLiteral("two.MAF")), Path(QStringLiteral("lower.maf"))));
  QVERIFY(Pack({a}, QStringLiteral("one")));
  QVERIFY(!MakeFile(QStringLiteral("damaged.MAF"), "ab").isEmpty());
  const QStringList before = MainState();

  auto box = ReadMessageBox();
  const auto data = harness::DragData(dragged, QDir(dir_->path()));
  QCOMPARE(harness::DragAndDrop(form1_.get(), *data), taken);
  if (!message.isEmpty()) {
    QTRY_VERIFY(box->seen());
    QCOMPARE(box->text, message.arg(dir_->path()));
  }
  QVERIFY(!box->seen() || !message.isEmpty());

  if (!taken) {
    QCOMPARE(MainState(), before);
  } else if (opened.isEmpty()) {
    QCOMPARE(ArchiveNameText(), QString());
    QCOMPARE(form1_->ListView1->model()->rowCount(), 0);
    QVERIFY(form1_->ToolButton4->isEnabled());
  } else {
    QCOMPARE(ArchiveNameText(), Path(opened));
    QCOMPARE(Rows(form1_->ListView1),
             QStringList({QStringLiteral("a.txt|3 bytes"), QStringLiteral("b.txt|5 bytes")}));
    QCOMPARE(maf::FileCount, 2);
  }
}

void MainWindowTest::keys() {
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("keys")));
  form1_->Model()->Clear();

  // Ctrl+O opens an archive.
  auto answered = AnswerFileDialog(Path(QStringLiteral("keys.MAF")));
  QVERIFY(harness::PressIn(form1_.get(), form1_.get(), Qt::Key_O, Qt::ControlModifier));
  QVERIFY(answered->done);
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});

  // Ctrl+E extracts it.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QSignalSpy extracted(form1_.get(), &TForm1::ExtractFinished);
  answered = AnswerFileDialog(Path(QStringLiteral("dest")));
  QVERIFY(harness::PressIn(form1_.get(), form1_.get(), Qt::Key_E, Qt::ControlModifier));
  QVERIFY(answered->done);
  QVERIFY(extracted.count() == 1 || extracted.wait(10000));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/keys/a.txt"))), QByteArray("abc"));

  // Ctrl+T tests it.
  QSignalSpy tested(form1_.get(), &TForm1::TestFinished);
  auto box = ReadMessageBox();
  QVERIFY(harness::PressIn(form1_.get(), form1_.get(), Qt::Key_T, Qt::ControlModifier));
  QVERIFY(tested.count() == 1 || tested.wait(10000));
  QVERIFY(box->seen());
  QCOMPARE(box->text, QStringLiteral("Архив keys.MAF в порядке."));

  // Ctrl+N shows the packer window.
  auto shown = harness::WhenModal<TForm2>([](TForm2* form) { form->done(QDialog::Rejected); });
  QVERIFY(harness::PressIn(form1_.get(), form1_.get(), Qt::Key_N, Qt::ControlModifier));
  QVERIFY(shown->done);

  // Each tooltip names its keys.
  const struct {
    QToolButton* button;
    QString tip;
  } tips[] = {{form1_->ToolButton2, QStringLiteral("Добавить файлы в новый архив (Ctrl+N)")},
              {form1_->ToolButton4, QStringLiteral("Открыть архив (Ctrl+O)")},
              {form1_->ToolButton6, QStringLiteral("Извлечь файлы (Ctrl+E)")}};
  for (const auto& expected : tips) QCOMPARE(expected.button->toolTip(), expected.tip);

  // Ctrl+Q ends the program: no window is left open, which quits it.
  QVERIFY(harness::PressIn(form1_.get(), form1_.get(), Qt::Key_Q, Qt::ControlModifier));
  QVERIFY(QApplication::quitOnLastWindowClosed());
  for (const QWidget* window : QApplication::topLevelWidgets()) QVERIFY(!window->isVisible());
}

// Ctrl+Q in the packer window ends the program too.
void MainWindowTest::quitFromPacker() {
  auto shown = harness::WhenModal<TForm2>(
      [](TForm2* form) { QVERIFY(harness::PressIn(form, form, Qt::Key_Q, Qt::ControlModifier)); });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(shown->done);
  QTRY_VERIFY(!form1_->isVisible());
  for (const QWidget* window : QApplication::topLevelWidgets()) QVERIFY(!window->isVisible());
}

void MainWindowTest::startArchive_data() {
  QTest::addColumn<QString>("argument");  // empty: none
  QTest::addColumn<QString>("message");   // %1: the test's folder
  QTest::newRow("archive") << "start.MAF" << QString();
  QTest::newRow("missing archive")
      << "missing.MAF"
      << "Cannot open file \"%1/missing.MAF\". No such file or directory.";
  QTest::newRow("no argument") << QString() << QString();
}

void MainWindowTest::startArchive() {
  QFETCH(QString, argument);
  QFETCH(QString, message);
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), "abc")}, QStringLiteral("start")));
  // Fresh windows, as the program starts.
  MakeWindows();

  auto box = ReadMessageBox();
  QStringList arguments{QStringLiteral("quorvel")};
  if (!argument.isEmpty()) arguments << Path(argument);
  form1_->OpenStartArchive(arguments);
  QCOMPARE(box->seen(), !message.isEmpty());
  if (box->seen()) {
    QCOMPARE(box->title, kBoxTitle);
    QCOMPARE(box->text, message.arg(dir_->path()));
  }
  const bool opened = argument == QStringLiteral("start.MAF");
  QCOMPARE(ArchiveNameText(), opened ? Path(argument) : QString());
  QCOMPARE(Rows(form1_->ListView1),
           opened ? QStringList{QStringLiteral("a.txt|3 bytes")} : QStringList());

  // The window is usable: an archive opens as always.
  QVERIFY(form1_->ToolButton4->isEnabled());
  QVERIFY(OpenArchive(Path(QStringLiteral("start.MAF"))));
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("a.txt|3 bytes")});
  QVERIFY(form1_->ToolButton6->isEnabled());
}

// The standard dialogs and the message boxes' buttons speak Russian.
void MainWindowTest::qtTextsInRussian() {
  QStringList buttons;
  auto seen = harness::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
      buttons << button->text().remove(u'&');
    }
    dialog->reject();
  });
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(seen->done);
  buttons.sort();
  QCOMPARE(buttons, QStringList({QStringLiteral("Открыть"), QStringLiteral("Отмена")}));

  auto box = ReadMessageBox(QMessageBox::No);
  QMessageBox::question(form1_.get(), QStringLiteral("?"), QStringLiteral("?"));
  QVERIFY(box->seen());
  QStringList box_buttons = box->button_texts;
  for (QString& text : box_buttons) text.remove(u'&');
  box_buttons.sort();
  QCOMPARE(box_buttons, QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
}

void MainWindowTest::messageBoxTitle_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("title");
  QTest::newRow("extension cut") << "Project1.exe"
                                 << "Project1";
  QTest::newRow("capitals lowered") << "PROJECT1.EXE"
                                    << "Project1";
  QTest::newRow("no extension") << "quorvel"
                                << "quorvel";
  QTest::newRow("cut at the first stop") << "My.App.bin"
                                         << "My";
  QTest::newRow("Cyrillic") << "ПРОГРАММА.EXE"
                            << "Программа";
  QTest::newRow("only an extension") << ".hidden"
                                     << "";
}

void MainWindowTest::messageBoxTitle() {
  QFETCH(QString, file_name);
  QFETCH(QString, title);
  QCOMPARE(ui::MessageBoxTitle(file_name), title);
}

void MainWindowTest::fullStop_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter") << "Stream read error"
                          << "Stream read error.";
  QTest::newRow("digit") << "I/O error 5"
                         << "I/O error 5.";
  QTest::newRow("full stop") << "Done."
                             << "Done.";
  QTest::newRow("slash, after the stop") << "path/"
                                         << "path/.";
  QTest::newRow("hyphen, before the stop") << "dash-"
                                           << "dash-";
  QTest::newRow("bracket, before the stop") << "(x)"
                                            << "(x)";
  QTest::newRow("Cyrillic letter") << "Ошибка"
                                   << "Ошибка.";
  QTest::newRow("empty") << ""
                         << "";
}

void MainWindowTest::fullStop() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(ui::WithFullStop(message), shown);
}

QUORVEL_WINDOW_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
