// Drives the main window offscreen, with the packer window joined to it as
// start-up joins them: the real buttons, keys and menu commands are used,
// the real file dialogs and message boxes are answered as they come up, then
// the list, the status bar, the progress bar and the files on disk are
// checked.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <csignal>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "code_page_text.h"
#include "error_box.h"
#include "harness.h"
#include "maf/codepage.h"
#include "maf/reader.h"
#include "startup.h"
#include "status_panels.h"
#include "stopping_signals.h"
#include "worker.h"

using harness::AnswerFileDialog;
using harness::DesktopStandIn;
using harness::FileBytes;
using harness::Listing;
using harness::Member;
using harness::ReadArchiveFile;
using harness::ReadMessageBox;
using unit1::TForm1;
using unit2::TForm2;

namespace {

// The rows of a list, cells joined with "|": of the main list, its name
// and size (its folder column has tests of its own), of the others, every
// column.
QStringList Rows(const QAbstractItemView* view) {
  if (qobject_cast<const ui::ArchiveSortProxy*>(view->model()) != nullptr) {
    return harness::Rows(view, ui::ArchiveModel::kFolder);
  }
  return harness::Rows(view);
}

// The title every message box of this test program has: its file is
// "Quorvel_Main.Tests".
const QString kBoxTitle = QStringLiteral("Quorvel_main");

QString ArchiveNameText() {
  return QString::fromStdU16String(maf::PathToUtf16(unit1::ArchiveName));
}

QString Extracting(const QString& name) {
  return QString::fromUtf16(unit1::kExtractingText) + name;
}

// The status an extraction of `count` files into `folder` ends on.
QString Done(qsizetype count, const QString& folder) {
  return QStringLiteral("Готово: %1 в папке %2").arg(unit1::FilesText(count), folder);
}

// The bytes of an archive whose members are named `names`, stored in
// `code_page`, each holding `data`.
QByteArray ArchiveIn(const std::vector<std::u16string>& names, maf::CodePage code_page,
                     const QList<QByteArray>& data) {
  std::vector<maf::TFileNfo> records;
  QByteArray all;
  qint32 offset = 4 + 280 * static_cast<qint32>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QByteArray& bytes = data[static_cast<qsizetype>(i)];
    records.push_back(
        {maf::EncodeName(names[i], code_page), static_cast<qint32>(bytes.size()), offset});
    offset += static_cast<qint32>(bytes.size());
    all += bytes;
  }
  return harness::ArchiveBytes(records, all);
}

// The directory of the archive at `path` as stored: names as bytes.
std::vector<maf::TFileNfo> StoredDirectory(const QString& path) {
  maf::FileSource source(maf::Utf16ToPath(path.toStdU16String()));
  return maf::ReadDirectory(source, maf::Utf16ToPath(path.toStdU16String()));
}

}  // namespace

// Stands in for the desktop portal on the session bus: notes the files its
// chooser of applications is asked for, read from the descriptors it gets.
class PortalStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

 public:
  static constexpr char kService[] = "org.freedesktop.portal.Desktop";

  // False when there is no session bus to stand on.
  bool Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QString::fromLatin1(kService));
  }
  ~PortalStandIn() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(kService));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
  }

  QStringList chosen;   // the files, by the paths their descriptors lead to
  QList<bool> offered;  // the "ask" option of each request

 public slots:
  QDBusObjectPath OpenFile(const QString& /*parent_window*/, const QDBusUnixFileDescriptor& fd,
                           const QVariantMap& options) {
    chosen
        << QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd.fileDescriptor())).symLinkTarget();
    offered << options.value(QStringLiteral("ask")).toBool();
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1"));
  }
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
  void completionGoesWithDialog_data();
  void completionGoesWithDialog();
  void failedOpen_data();
  void failedOpen();
  void namedPipeDoesNotBlock();
  void failedExtract_data();
  void failedExtract();
  void openDamaged_data();
  void openDamaged();
  void usableAfterEachFailure();
  void renameMember_data();
  void renameMember();
  void mainListShowsArchiveAsWritten();
  void cancelExtract();
  void sortMainList_data();
  void sortMainList();
  void extractSelected_data();
  void extractSelected();
  void openMember_data();
  void openMember();
  void stoppingSignalEndsCleanly_data();
  void stoppingSignalEndsCleanly();
  void openMemberFails_data();
  void openMemberFails();
  void noApplicationOffersChooser_data();
  void noApplicationOffersChooser();
  void dragOut();
  void dragOutKeepsWindowLive_data();
  void dragOutKeepsWindowLive();
  void testArchive_data();
  void testArchive();
  void archiveShownInStatus();
  void statusPanelsShareTheWidth_data();
  void statusPanelsShareTheWidth();
  void summaryStays_data();
  void summaryStays();
  void extractionSaysWhat_data();
  void extractionSaysWhat();
  void cutNamesShowWhole_data();
  void cutNamesShowWhole();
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
  void extractFullPaths_data();
  void extractFullPaths();
  void failedExtractLeavesNoFolders();
  void addToArchive_data();
  void addToArchive();
  void deleteMembers_data();
  void deleteMembers();
  void failedDelete_data();
  void failedDelete();
  void cancelDelete();
  void damagedArchiveNotChanged_data();
  void damagedArchiveNotChanged();
  void appendListApart_data();
  void appendListApart();
  void listMenuFromKeyboard_data();
  void listMenuFromKeyboard();
  void latinLettersInQuestions_data();
  void latinLettersInQuestions();
  void accessibleNames_data();
  void accessibleNames();
  void codePageMenu();
  void codePageSwitch_data();
  void codePageSwitch();
  void detectCodePage_data();
  void detectCodePage();
  void guessedCodePageOffersOthers();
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
  // The code page `text` in the list's menu "Кодировка имён".
  QAction* CodePageAction(const QString& text) const;
  // Selects `rows` and deletes them with the list's menu, answering the
  // question with `answer`; returns the question as seen, once the
  // deletion (if any) has ended.
  std::shared_ptr<harness::SeenBox> Delete(const QList<int>& rows,
                                           QMessageBox::StandardButton answer);
  // What the main window holds, for comparing before and after.
  QStringList MainState() const;

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
};

void MainWindowTest::init() {
  // Each test starts as the program does at its first run.
  harness::ClearSettings();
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
    if (QString(action->text()).remove(u'&') == text) return action;
  }
  return nullptr;
}

QAction* MainWindowTest::CodePageAction(const QString& text) const {
  QAction* menu = ListAction(QStringLiteral("Кодировка имён"));
  if (menu == nullptr || menu->menu() == nullptr) return nullptr;
  for (QAction* action : menu->menu()->actions()) {
    if (QString(action->text()).remove(u'&') == text) return action;
  }
  return nullptr;
}

std::shared_ptr<harness::SeenBox> MainWindowTest::Delete(const QList<int>& rows,
                                                         QMessageBox::StandardButton answer) {
  harness::SelectRows(form1_->ListView1, rows);
  QSignalSpy finished(form1_.get(), &TForm1::DeleteFinished);
  auto question = ReadMessageBox(answer);
  QAction* action = ListAction(QStringLiteral("Удалить из архива"));
  if (action == nullptr || !action->isEnabled()) return question;
  action->trigger();
  if (answer == QMessageBox::Yes && finished.count() == 0) finished.wait(10000);
  return question;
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
  QCOMPARE(model->columnCount(), 3);
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Имя файла"));
  QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Размер файла"));
  QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Папка"));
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

  // No file dialog exists before it is needed: each one reads its folder.
  QVERIFY(form.findChildren<QFileDialog*>().isEmpty());
  QCOMPARE(form.OpenDialog1()->nameFilters(), QStringList{QStringLiteral("Архив MAF (*.MAF)")});
  QCOMPARE(form.OpenDialog1()->fileMode(), QFileDialog::ExistingFile);
  QVERIFY(form.OpenDialog1()->testOption(QFileDialog::DontUseNativeDialog));
}

// When the window grows, the toolbar keeps to the top, the status bar to the
// bottom, the list and its name column take up the change, and the progress
// bar keeps its place against the bottom-right corner, over the status bar.
void MainWindowTest::grownWindow() {
  TForm1& form = *form1_;
  form.resize(700, 500);
  QTRY_COMPARE(form.StatusBar1->geometry(), QRect(0, 481, 700, 19));
  QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 700, 42));
  QCOMPARE(form.ListView1->geometry(), QRect(0, 42, 700, 439));
  QCOMPARE(form.ProgressBar1->geometry(), QRect(330 + 217, 350 + 133, 150, 15));
  QVERIFY(form.StatusBar1->geometry().contains(form.ProgressBar1->geometry()));
  QCOMPARE(form.ListView1->columnWidth(0), 250 + 217);
  QCOMPARE(form.ListView1->columnWidth(1), 200);

  form.resize(483, 367);
  QTRY_COMPARE(form.ProgressBar1->geometry(), QRect(330, 350, 150, 15));
  QCOMPARE(form.ListView1->columnWidth(0), 250);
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
    QCOMPARE(form1_->StatusText(), Done(3, folder));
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

  // Extracting nothing ends at once on "Готово" with a full bar, naming no files.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(form1_->StatusText(), Done(0, QStringLiteral("empty")));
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

void MainWindowTest::completionGoesWithDialog_data() {
  QTest::addColumn<bool>("extract");  // the extract dialog; otherwise the open dialog
  QTest::addColumn<QString>("typed");
  QTest::newRow("open dialog") << false << "archive.MAF";
  QTest::newRow("extract dialog") << true << "dest";
}

// A name typed in a file dialog while its completion list shows, then
// Enter: the dialog does as asked and its list goes with it, leaving no
// popup over the main window to take the next click.
void MainWindowTest::completionGoesWithDialog() {
  QFETCH(bool, extract);
  QFETCH(QString, typed);
  const QString archive =
      MakeFile(QStringLiteral("archive.MAF"), harness::ArchiveOf({"C:\\a.txt"}, {"abc"}));
  MakeFile(QStringLiteral("another.MAF"), harness::ArchiveOf({}, {}));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("destiny")));
  if (extract) QVERIFY(OpenArchive(archive));

  auto listed = std::make_shared<bool>(false);
  QSignalSpy extracted(form1_.get(), &TForm1::ExtractFinished);
  auto typed_in = harness::TypeInFileDialog(dir_->path(), typed, listed);
  QTest::mouseClick(extract ? form1_->ToolButton6 : form1_->ToolButton4, Qt::LeftButton);
  QVERIFY(typed_in->done);
  QVERIFY(*listed);
  if (extract) {
    QVERIFY(extracted.count() == 1 || extracted.wait(10000));
    QCOMPARE(FileBytes(Path(QStringLiteral("dest/archive/a.txt"))), QByteArray("abc"));
  } else {
    QCOMPARE(ArchiveNameText(), archive);
  }
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
  for (const QCompleter* completer : form1_->findChildren<QCompleter*>()) {
    QVERIFY(!completer->popup()->isVisible());
  }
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
  QCOMPARE(form1_->StatusText(), Done(1, QStringLiteral("good")));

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
      << "Archive \"%1\" is damaged: member 2 \"C:\\\\data\\\\two.txt\": its data (bytes 569 to "
         "578) lies beyond the end of the file, which has 572 bytes.";
  QTest::newRow("cut in the first member after opening: no empty folder left")
      << 566 << false << QStringList{}
      << "Archive \"%1\" is damaged: member 1 \"C:\\\\data\\\\one.txt\": its data (bytes 564 to "
         "568) lies beyond the end of the file, which has 566 bytes.";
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
  QCOMPARE(form1_->StatusText(), Done(2, QStringLiteral("damaged")));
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
      form1_->ArchiveSummary(),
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
  const QString reason = QStringLiteral(
      "Its data (bytes 569 to 578) lies beyond the end of the file, which has 572 bytes.");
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
  QCOMPARE(form1_->StatusText(), Done(written.size() - 1, QStringLiteral("cut")));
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
  QCOMPARE(form1_->StatusText(), Done(1, QStringLiteral("second")));
  QCOMPARE(boxes, 4);
}

void MainWindowTest::renameMember_data() {
  QTest::addColumn<bool>("sorted");  // by name, descending
  QTest::addColumn<int>("row");      // as shown
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("stored");  // the archive's names afterwards
  QTest::addColumn<QString>("refusal");     // the box's text; empty: renamed
  const QStringList unchanged{"C:\\docs\\one.txt", "C:\\docs\\two.txt"};
  QTest::newRow("renamed") << false << 0 << "renamed.txt"
                           << QStringList{"C:\\docs\\renamed.txt", "C:\\docs\\two.txt"}
                           << QString();
  QTest::newRow("sorted list: the member of the row")
      << true << 0 << "новое имя.txt" << QStringList{"C:\\docs\\one.txt", "C:\\docs\\новое имя.txt"}
      << QString();
  QTest::newRow("not in the code page")
      << false << 1 << "日本.txt" << unchanged
      << "Name \"C:\\docs\\日本.txt\" has characters that windows-1251 cannot hold.";
  QTest::newRow("separator") << false << 1 << "sub/x.txt" << unchanged
                             << "В имени файла не может быть знаков \\ / :";
  QTest::newRow("unchanged") << false << 1 << "two.txt" << unchanged << QString();
}

// A caption edited in place (F2, a name, Enter) renames the member in the
// archive, keeping its folders, as `maf rename` does; the list shows the
// new name once the archive has it, and extraction writes it. A name the
// code page cannot hold, or one with a separator, is refused in a box and
// nothing changes.
void MainWindowTest::renameMember() {
  QFETCH(bool, sorted);
  QFETCH(int, row);
  QFETCH(QString, typed);
  QFETCH(QStringList, stored);
  QFETCH(QString, refusal);
  const QString archive =
      MakeFile(QStringLiteral("names.MAF"),
               harness::ArchiveOf({"C:\\docs\\one.txt", "C:\\docs\\two.txt"}, {"first", "second"}));
  QVERIFY(OpenArchive(archive));
  ui::ReportView* list = form1_->ListView1;
  if (sorted) {
    harness::ClickColumnTitle(list, 0);
    harness::ClickColumnTitle(list, 0);
  }
  const QByteArray before = FileBytes(archive);
  const QStringList rows_before = Rows(list);
  const QString old_caption = list->model()->index(row, 0).data().toString();

  QSignalSpy finished(form1_.get(), &TForm1::RenameFinished);
  auto box = ReadMessageBox();
  list->setCurrentIndex(list->model()->index(row, 0));
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_F2));
  auto* editor = list->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor != nullptr);
  editor->setText(typed);
  QTest::keyClick(editor, Qt::Key_Return);

  if (!refusal.isEmpty()) {
    QTRY_VERIFY(box->seen());
    QCOMPARE(box->text, refusal);
    QCOMPARE(box->icon, refusal.startsWith(u'В') ? QMessageBox::Warning : QMessageBox::Critical);
  } else if (typed != old_caption) {
    QVERIFY(finished.wait(10000));
  }
  QTRY_VERIFY(!form1_->Busy());
  QCOMPARE(finished.count(), refusal.isEmpty() && typed != old_caption ? 1 : 0);
  QStringList names;
  for (const maf::TFileNfo& record : StoredDirectory(archive)) {
    names << QString::fromStdU16String(maf::DecodeName(record.fn));
  }
  QCOMPARE(names, stored);
  if (stored == QStringList{"C:\\docs\\one.txt", "C:\\docs\\two.txt"}) {
    QCOMPARE(FileBytes(archive), before);
    QCOMPARE(Rows(list), rows_before);
    return;
  }
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(archive, &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members[0].data, QByteArray("first"));
  QCOMPARE(members[1].data, QByteArray("second"));
  // Listed again from the archive, the renamed member the current row.
  QCOMPARE(list->currentIndex().data().toString(), typed);
  QVERIFY(Rows(list).contains(typed + QStringLiteral("|") +
                              (stored[0].endsWith(typed) ? "5 bytes" : "6 bytes")));
  QCOMPARE(form1_->StatusText(), QString::fromUtf16(unit1::kRenamedText));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  form1_->ListView1->clearSelection();
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  const QString renamed = stored[0].endsWith(typed) ? "first" : "second";
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/names/")) + typed), renamed.toLatin1());
}

void MainWindowTest::mainListShowsArchiveAsWritten() {
  // The packer row keeps its caption and the size measured when it was
  // added; the main list shows what the archive holds: the file stored
  // under the caption given, with the size it has when packed.
  const QString path = MakeFile(QStringLiteral("a.txt"), QByteArray(10, 'a'));
  form2_->AddFiles({path});
  QAbstractItemModel* packer_rows = form2_->ListView1->model();
  ui::ReportView* packer_list = form2_->ListView1;
  packer_list->setCurrentIndex(packer_rows->index(0, 0));
  packer_list->edit(packer_list->currentIndex());
  auto* editor = packer_list->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor != nullptr);
  editor->setText(QStringLiteral("renamed"));
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_COMPARE(packer_rows->index(0, 0).data().toString(), QStringLiteral("renamed"));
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
  QCOMPARE(Rows(form1_->ListView1), QStringList{QStringLiteral("renamed|15 bytes")});
  bool well_formed = false;
  const auto members = ReadArchiveFile(Path(QStringLiteral("p.MAF")), &well_formed);
  QVERIFY(well_formed);
  QCOMPARE(members.size(), std::size_t{1});
  QCOMPARE(members[0].size, 15);
  QCOMPARE(members[0].name, QFileInfo(path).absolutePath() + QStringLiteral("/renamed"));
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
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Извлечь все файлы (Ctrl+E)"));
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
  QCOMPARE(form1_->StatusText(), Done(written.size(), QStringLiteral("four")));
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
  QTRY_COMPARE(desktop.Opened().size(), 1);
  const QString file = desktop.Opened().front();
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

void MainWindowTest::stoppingSignalEndsCleanly_data() {
  QTest::addColumn<int>("signal_number");
  QTest::newRow("SIGTERM") << int{SIGTERM};
  QTest::newRow("SIGINT") << int{SIGINT};
  QTest::newRow("SIGHUP") << int{SIGHUP};
}

// A signal that asks the program to stop reaches the windows' thread and
// ends the program in order: the windows go, and with them the private
// folder of members opened.
void MainWindowTest::stoppingSignalEndsCleanly() {
  QFETCH(int, signal_number);
  DesktopStandIn desktop;
  QVERIFY(OpenArchive(
      MakeFile(QStringLiteral("docs.MAF"), harness::ArchiveOf({"C:\\one.txt"}, {"first"}))));
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  ui::ReportView* list = form1_->ListView1;
  list->setCurrentIndex(list->model()->index(0, 0));
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Return));
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QTRY_COMPARE(desktop.Opened().size(), 1);
  // The member's own folder, inside the private one.
  const QString folder =
      QFileInfo(QFileInfo(desktop.Opened().front()).absolutePath()).absolutePath();
  QVERIFY(QFileInfo(folder).isDir());

  bool stopped = false;
  ui::StoppingSignals stopping([&] {
    stopped = true;
    // As start-up's event loop ends: the windows go.
    form2_.reset();
    form1_.reset();
  });
  QVERIFY(stopping.active());
  QCOMPARE(::kill(::getpid(), signal_number), 0);
  QTRY_VERIFY(stopped);
  QVERIFY(!QFileInfo::exists(folder));
}

void MainWindowTest::openMemberFails_data() {
  QTest::addColumn<bool>("has_application");
  QTest::addColumn<bool>("temporary_folder");  // whether one can be made
  QTest::newRow("no application for the file") << false << true;
  QTest::newRow("no temporary folder") << true << false;
}

// A member that cannot be opened says why in a box: the desktop has no
// application for it (it is extracted all the same), or no temporary
// folder can be made for it (nothing is extracted, and the next open makes
// one once it can).
void MainWindowTest::openMemberFails() {
  QFETCH(bool, has_application);
  QFETCH(bool, temporary_folder);
  DesktopStandIn desktop(has_application ? 0 : 3);
  QVERIFY(OpenArchive(MakeFile(
      QStringLiteral("docs.MAF"),
      harness::ArchiveOf({"C:\\docs\\one.txt", "C:\\docs\\two.txt"}, {"first", "second"}))));
  // The temporary folder goes below TMPDIR: a file there cannot hold one.
  const QString not_a_folder = MakeFile(QStringLiteral("not a folder"), "x");
  const bool had_tmpdir = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  const auto restore_tmpdir = [&] {
    if (had_tmpdir) {
      qputenv("TMPDIR", tmpdir);
    } else {
      qunsetenv("TMPDIR");
    }
  };
  const auto restored_at_end = qScopeGuard(restore_tmpdir);
  if (!temporary_folder) qputenv("TMPDIR", QFile::encodeName(not_a_folder));

  ui::ReportView* list = form1_->ListView1;
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  auto box = ReadMessageBox();
  list->setCurrentIndex(list->model()->index(1, 0));
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Return));
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(desktop.Opened().size(), has_application ? 0 : 1);
  QCOMPARE(Listing(dir_->path()), QStringList({"docs.MAF", "not a folder"}));
  if (!temporary_folder) {
    QCOMPARE(box->text,
             QStringLiteral("Cannot create folder \"%1/quorvel-XXXXXX\". Not a directory.")
                 .arg(QFileInfo(not_a_folder).canonicalFilePath()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!form1_->Busy());
    // Once a folder can be made, the member opens.
    restore_tmpdir();
    QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Return));
    QVERIFY(finished.wait(10000));
    QTRY_COMPARE(desktop.Opened().size(), 1);
    QCOMPARE(FileBytes(desktop.Opened().front()), QByteArray("second"));
    return;
  }
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  const QRegularExpressionMatch match =
      QRegularExpression(
          QStringLiteral("^Cannot open file \"(.+)\"\\. No application is set up to open it\\.$"))
          .match(box->text);
  QVERIFY2(match.hasMatch(), qPrintable(box->text));
  const QString file = match.captured(1);
  QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("two.txt"));
  QVERIFY(QFileInfo(file).isAbsolute());
  QCOMPARE(FileBytes(file), QByteArray("second"));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
}

void MainWindowTest::noApplicationOffersChooser_data() {
  QTest::addColumn<bool>("chooser");  // the desktop has one
  QTest::addColumn<bool>("chosen");   // the offer is taken
  QTest::newRow("chooser taken") << true << true;
  QTest::newRow("chooser declined") << true << false;
  QTest::newRow("no chooser") << false << false;
}

// A member with no application for its type (xdg-open ends with status 3)
// is said to have none, in a box that offers the desktop's chooser of
// applications where there is one; taken, the chooser is asked for that
// file.
void MainWindowTest::noApplicationOffersChooser() {
  QFETCH(bool, chooser);
  QFETCH(bool, chosen);
  DesktopStandIn desktop(3);
  PortalStandIn portal;
  if (chooser && !portal.Register()) QSKIP("no session bus for the desktop portal");
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("docs.MAF"),
                               harness::ArchiveOf({"C:\\docs\\report.pdf"}, {"%PDF-1.4"}))));
  QString text;
  QStringList buttons;
  auto seen = harness::WhenModal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    QAbstractButton* offer = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      buttons << button->text();
      if (button->text() == QStringLiteral("Открыть с помощью...")) offer = button;
    }
    (chosen && offer != nullptr ? offer : box->button(QMessageBox::Ok))->click();
  });
  ui::ReportView* list = form1_->ListView1;
  list->setCurrentIndex(list->model()->index(0, 0));
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Return));
  QTRY_VERIFY(seen->done);
  QCOMPARE(desktop.Opened().size(), 1);
  const QString file = desktop.Opened().front();
  QCOMPARE(
      text,
      QStringLiteral("Cannot open file \"%1\". No application is set up to open it.").arg(file));
  QCOMPARE(buttons.size(), chooser ? 2 : 1);
  QCOMPARE(buttons.contains(QStringLiteral("Открыть с помощью...")), chooser);
  if (chosen) {
    QTRY_COMPARE(portal.chosen, QStringList{QFileInfo(file).canonicalFilePath()});
    QCOMPARE(portal.offered, QList<bool>{true});
  } else {
    QTest::qWait(50);  // a request would come back through the bus
    QVERIFY(portal.chosen.isEmpty());
  }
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

void MainWindowTest::dragOutKeepsWindowLive_data() {
  // How the making of the drag's files is stopped; empty: it is not.
  QTest::addColumn<QString>("stop");
  QTest::newRow("made whole") << QString();
  QTest::newRow("stop button") << QStringLiteral("button");
  QTest::newRow("Escape") << QStringLiteral("Escape");
  QTest::newRow("mouse let go") << QStringLiteral("release");
}

// The files a drag carries are made while the window's events go on: the
// progress bar moves and the status bar names the member in hand while they
// are made, and every file the drag gets is whole. The stop button, Escape
// or letting go of the mouse button stop the making: then there is no drag,
// and the members not yet reached are not made.
void MainWindowTest::dragOutKeepsWindowLive() {
  QFETCH(QString, stop);
  ui::Job::report_interval = std::chrono::milliseconds(0);
  // Many members, so that a stop comes long before the last.
  const int count = 3000;
  QStringList names;
  QList<QByteArray> data;
  for (int i = 0; i < count; ++i) {
    names << QStringLiteral("C:\\m%1").arg(i, 5, 10, QLatin1Char('0'));
    data << QStringLiteral("content of %1").arg(i).toLatin1();
  }
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("many.MAF"), harness::ArchiveOf(names, data))));
  ui::ReportView* list = form1_->ListView1;
  QAbstractItemModel* model = list->model();
  // The bytes of the member a made file is named after.
  const auto member_bytes = [&](const QString& file) {
    return data.value(QFileInfo(file).fileName().mid(1).toInt(), "none");
  };

  // One member first, to learn the private folder the drags' files go to.
  std::unique_ptr<QMimeData> first(model->mimeData({model->index(0, 0)}));
  QVERIFY(first != nullptr && first->urls().size() == 1);
  const QString folder =
      QFileInfo(QFileInfo(first->urls().front().toLocalFile()).absolutePath()).absolutePath();
  const QStringList before = Listing(folder);

  int steps = 0;
  QStringList statuses;
  bool making = false;
  bool stopped = false;
  bool busy_window_checked = false;
  connect(form1_->ProgressBar1, &QProgressBar::valueChanged, form1_.get(), [&](int value) {
    if (making && value > 0 && value < form1_->ProgressBar1->maximum()) ++steps;
  });
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& status) {
    if (!making) return;
    statuses << status;
    if (stop.isEmpty() || stopped || !status.startsWith(Extracting({}))) return;
    stopped = true;
    busy_window_checked =
        form1_->Busy() && !form1_->ToolButton4->isEnabled() &&
        form1_->ToolButton6->toolTip() == QStringLiteral("Остановить извлечение (Ctrl+E)");
    if (stop == QStringLiteral("button")) {
      QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
    } else if (stop == QStringLiteral("Escape")) {
      QTest::keyClick(list, Qt::Key_Escape);
    } else {
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(model->index(0, 0)).center());
    }
  });

  // Every member dragged, as the list asks for them once the mouse, pressed
  // on a row, has moved far enough.
  QModelIndexList all;
  for (int row = 0; row < count; ++row) all << model->index(row, 0);
  const QPoint pressed_at = list->visualRect(model->index(0, 0)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, pressed_at);
  making = true;
  std::unique_ptr<QMimeData> dragged(model->mimeData(all));
  making = false;
  if (stop != QStringLiteral("release")) {
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, pressed_at);
  }

  QVERIFY(!form1_->Busy());
  QVERIFY(form1_->ToolButton4->isEnabled());
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Извлечь выбранные: 1 (Ctrl+E)"));
  QCOMPARE(Listing(dir_->path()), QStringList{QStringLiteral("many.MAF")});
  QVERIFY(!statuses.isEmpty());
  for (const QString& status : statuses.mid(0, statuses.size() - 1)) {
    QVERIFY2(status.startsWith(Extracting(QStringLiteral("m"))), qPrintable(status));
  }
  if (stop.isEmpty()) {
    QVERIFY2(steps >= 2, qPrintable(QString::number(steps)));
    QCOMPARE(form1_->StatusText(), QStringLiteral("Готово"));
    QVERIFY(dragged != nullptr);
    const QList<QUrl> urls = dragged->urls();
    QCOMPARE(urls.size(), count);
    for (int i = 0; i < count; ++i) {
      QCOMPARE(QFileInfo(urls[i].toLocalFile()).fileName(), names[i].mid(3));
      QCOMPARE(FileBytes(urls[i].toLocalFile()), data[i]);
    }
    return;
  }
  QVERIFY(busy_window_checked);
  QVERIFY(dragged == nullptr);
  QCOMPARE(form1_->StatusText(), QStringLiteral("Извлечение прервано"));
  // What was made before the stop is whole; the rest was never made.
  QStringList made;
  for (const QString& entry : Listing(folder)) {
    if (!before.contains(entry) && QFileInfo(folder + u'/' + entry).isFile()) made << entry;
  }
  QVERIFY2(made.size() < count, qPrintable(QString::number(made.size())));
  for (const QString& file : made) {
    QCOMPARE(FileBytes(folder + u'/' + file), member_bytes(file));
  }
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
      << "Member 2 \"C:\\\\data\\\\two.txt\": its data (bytes 845 to 944) lies beyond the end of "
         "the file, which has 846 bytes.\nMember 3 \"C:\\\\c.txt\": its data (bytes 945 to 945) "
         "lies beyond the end of the file, which has 846 bytes."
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
                  "Member %1 \"m%1\": its data (bytes %2 to %3) lies beyond the end of the file, "
                  "which has %4 bytes.\n")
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

// The status bar names the open archive, its members and their size; so
// does the caption, by the archive's name.
void MainWindowTest::archiveShownInStatus() {
  QVERIFY(Pack({MakeFile(QStringLiteral("a.txt"), QByteArray(100, 'a')),
                MakeFile(QStringLiteral("b.txt"), QByteArray(23, 'b'))},
               QStringLiteral("info")));
  QCOMPARE(form1_->ArchiveSummary(), QStringLiteral("info.MAF — 2 файла, 123 bytes"));
  const QString one = MakeFile(QStringLiteral("one.MAF"), harness::ArchiveOf({"x"}, {"12345"}));
  QVERIFY(OpenArchive(one));
  QCOMPARE(form1_->ArchiveSummary(), QStringLiteral("one.MAF — 1 файл, 5 bytes"));
  QCOMPARE(form1_->windowTitle(), QStringLiteral("one.MAF — Quorvel"));
}

void MainWindowTest::statusPanelsShareTheWidth_data() {
  QTest::addColumn<QString>("name");  // the archive's
  QTest::addColumn<bool>("cut");      // at the described size
  QTest::newRow("short name") << "one.MAF" << false;
  QTest::newRow("long name") << QStringLiteral(
                                    "архив с очень длинным именем, которое не помещается в строку "
                                    "состояния целиком.MAF")
                             << true;
}

// The status bar's panels share its width left of the progress bar: the
// archive's count and size stay whole and clear of the bar, a long name
// loses its middle and shows whole as the panel's tooltip, and the window
// can be made narrower than the name.
void MainWindowTest::statusPanelsShareTheWidth() {
  QFETCH(QString, name);
  QFETCH(bool, cut);
  const QString archive = MakeFile(name, harness::ArchiveOf({"C:\\x.txt"}, {"12345"}));
  QVERIFY(OpenArchive(archive));
  QCOMPARE(form1_->ArchiveSummary(), name + QStringLiteral(" — 1 файл, 5 bytes"));
  const ui::StatusPanels* panels = form1_->StatusPanels1;
  const int bar_left = form1_->ProgressBar1->geometry().left();
  for (const int width : {483, 320}) {
    form1_->resize(width, 367);
    QTRY_COMPARE(form1_->width(), width);
    QTRY_COMPARE(form1_->ProgressBar1->geometry().right(), width - 4);
    const ui::ElidedLabel* summary = panels->SummaryPanel();
    const ui::ElidedLabel* shown_name = panels->NamePanel();
    QCOMPARE(summary->ShownText(), QStringLiteral("— 1 файл, 5 bytes"));
    const QRect summary_place(summary->mapTo(form1_->Panel2, QPoint()), summary->size());
    QVERIFY2(summary_place.right() < form1_->ProgressBar1->geometry().left(),
             qPrintable(QStringLiteral("%1 %2").arg(summary_place.right()).arg(bar_left)));
    QVERIFY(shown_name->geometry().right() < summary->geometry().left());
    QCOMPARE(shown_name->toolTip(), archive);
    if (width == 483) {
      QCOMPARE(shown_name->ShownText() != name, cut);
      if (cut) {
        QVERIFY(shown_name->ShownText().contains(u'…'));
        QVERIFY(shown_name->ShownText().endsWith(QStringLiteral(".MAF")));
      }
    }
  }
}

void MainWindowTest::summaryStays_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("status");  // afterwards
  QTest::addColumn<int>("progress");    // the bar afterwards; -1: full
  QTest::newRow("extraction") << "extract" << Done(3000, QStringLiteral("many")) << -1;
  QTest::newRow("stopped extraction") << "stop"
                                      << "Извлечение прервано" << 0;
  QTest::newRow("failed extraction") << "fail"
                                     << "Извлечение не удалось" << 0;
  QTest::newRow("test") << "test"
                        << "Архив в порядке" << 0;
  QTest::newRow("code page") << "code page" << QString() << 0;
  QTest::newRow("code page detected") << "detect" << QString() << 0;
}

// The archive's name, count and size stay in the status bar whatever
// command runs after the open; a command that does not end leaves no
// part-filled progress bar.
void MainWindowTest::summaryStays() {
  QFETCH(QString, command);
  QFETCH(QString, status);
  QFETCH(int, progress);
  QStringList names;
  QList<QByteArray> data;
  for (int i = 0; i < 3000; ++i) {
    names << QStringLiteral("C:\\m%1").arg(i, 5, 10, QLatin1Char('0'));
    data << QByteArray(3, 'x');
  }
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("many.MAF"), harness::ArchiveOf(names, data))));
  const QString summary = QStringLiteral("many.MAF — 3000 файлов, 9000 bytes");
  QCOMPARE(form1_->ArchiveSummary(), summary);
  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));

  std::shared_ptr<harness::SeenBox> box = ReadMessageBox();
  if (command == QStringLiteral("extract")) {
    QVERIFY(Extract(destination));
  } else if (command == QStringLiteral("stop")) {
    bool stopped = false;
    connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& text) {
      if (stopped || !text.startsWith(Extracting({}))) return;
      stopped = true;
      QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
    });
    QVERIFY(Extract(destination));
  } else if (command == QStringLiteral("fail")) {
    QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
    auto answered =
        AnswerFileDialog(destination, {}, [&] { QDir(destination).removeRecursively(); });
    QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
    QVERIFY(answered->done);
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(box->seen());
  } else if (command == QStringLiteral("test")) {
    QVERIFY(RunCommand(QStringLiteral("Проверить архив")));
    QVERIFY(box->seen());
  } else if (command == QStringLiteral("code page")) {
    CodePageAction(ui::CodePageText(maf::CodePage(866)))->trigger();
  } else {
    if (!maf::CanDetectCodePage()) QSKIP("this build has no code-page detector");
    CodePageAction(QStringLiteral("Определить автоматически"))->trigger();
    QTRY_VERIFY(box->seen());  // plain names: nothing to tell the code page by
  }
  QVERIFY(!form1_->Busy());
  QCOMPARE(form1_->ArchiveSummary(), summary);
  if (!status.isEmpty()) QCOMPARE(form1_->StatusText(), status);
  QCOMPARE(form1_->ProgressBar1->value(),
           progress < 0 ? form1_->ProgressBar1->maximum() : progress);
}

void MainWindowTest::extractionSaysWhat_data() {
  QTest::addColumn<QList<int>>("keys");  // pressed in the list, in turn
  QTest::addColumn<QString>("choice");   // what the status says extract takes
  QTest::addColumn<QString>("tip");      // the extract button's tooltip
  QTest::addColumn<QStringList>("written");
  QTest::newRow("none selected") << QList<int>{} << "Будут извлечены все файлы"
                                 << "Извлечь все файлы (Ctrl+E)"
                                 << QStringList{"a.txt", "b.txt", "c.txt", "d.txt"};
  QTest::newRow("a row Page Down left selected")
      << QList<int>{Qt::Key_Home, Qt::Key_PageDown} << "Будут извлечены выбранные: 1"
      << "Извлечь выбранные: 1 (Ctrl+E)" << QStringList{"d.txt"};
  QTest::newRow("all selected, then none")
      << QList<int>{Qt::Key_Home, Qt::Key_PageDown,
                    QKeyCombination(Qt::ControlModifier, Qt::Key_A).toCombined(),
                    QKeyCombination(Qt::ControlModifier, Qt::Key_Space).toCombined()}
      << "Будут извлечены выбранные: 3"
      << "Извлечь выбранные: 3 (Ctrl+E)" << QStringList{"a.txt", "b.txt", "c.txt"};
}

// What an extraction takes is said before it starts, in the extract
// button's tooltip and in the status bar; it ends by saying how many files
// it wrote into which folder, with a link that opens that folder.
void MainWindowTest::extractionSaysWhat() {
  QFETCH(QList<int>, keys);
  QFETCH(QString, choice);
  QFETCH(QString, tip);
  QFETCH(QStringList, written);
  DesktopStandIn desktop;
  const QString archive =
      MakeFile(QStringLiteral("four.MAF"),
               harness::ArchiveOf({"C:\\a.txt", "C:\\b.txt", "C:\\c.txt", "C:\\d.txt"},
                                  {"1", "22", "333", "4444"}));
  QVERIFY(OpenArchive(archive));
  ui::ReportView* list = form1_->ListView1;
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Извлечь все файлы (Ctrl+E)"));
  list->setFocus();
  for (const int key : keys) {
    QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key(key & ~Qt::KeyboardModifierMask),
                             Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask)));
  }
  if (!keys.isEmpty()) QCOMPARE(form1_->StatusText(), choice);
  QCOMPARE(form1_->ToolButton6->toolTip(), tip);

  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(destination));
  QStringList listing{QStringLiteral("four")};
  for (const QString& name : written) listing << QStringLiteral("four/") + name;
  QCOMPARE(Listing(destination), listing);
  const QString folder = destination + QStringLiteral("/four");
  QCOMPARE(form1_->StatusText(), Done(written.size(), QStringLiteral("four")));
  QCOMPARE(form1_->StatusPanels1->MessagePanel()->toolTip(), folder);
  QCOMPARE(form1_->ExtractedFolder(), folder);

  // The link opens the folder with the desktop's file manager.
  QLabel* link = form1_->StatusPanels1->LinkPanel();
  QVERIFY(link->isVisible());
  QCOMPARE(link->accessibleName(), QStringLiteral("Открыть папку"));
  QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(4, link->height() / 2));
  QTRY_COMPARE(desktop.Opened(), QStringList{folder});
  // So does the list's menu.
  QAction* open_folder = ListAction(QStringLiteral("Открыть папку с извлечёнными файлами"));
  QVERIFY(open_folder != nullptr && open_folder->isEnabled());
  open_folder->trigger();
  QTRY_COMPARE(desktop.Opened(), QStringList({folder, folder}));
  // The next message takes the link's place.
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Home));
  QCOMPARE(form1_->StatusText(), QStringLiteral("Будут извлечены выбранные: 1"));
  QVERIFY(!link->isVisible());
}

void MainWindowTest::cutNamesShowWhole_data() {
  QTest::addColumn<QSize>("size");  // the window's
  QTest::addColumn<int>("name_width");
  QTest::addColumn<bool>("long_cut");
  QTest::newRow("described size") << QSize(483, 367) << 250 << true;
  QTest::newRow("900 by 700") << QSize(900, 700) << 250 + 417 << false;
}

// The name column takes the width the window grows by; a caption's tooltip
// is the whole stored name, whether the caption is cut short or not.
void MainWindowTest::cutNamesShowWhole() {
  QFETCH(QSize, size);
  QFETCH(int, name_width);
  QFETCH(bool, long_cut);
  const QString long_name = QStringLiteral(
      "Отчёт о продажах за первый квартал две тысячи "
      "двадцать третьего года.docx");
  QVERIFY(OpenArchive(
      MakeFile(QStringLiteral("names.MAF"),
               harness::ArchiveOf({"C:\\a.txt", "C:\\docs\\" + long_name}, {"a", "long"}))));
  form1_->resize(size);
  ui::ReportView* list = form1_->ListView1;
  QTRY_COMPARE(list->columnWidth(0), name_width);
  QCOMPARE(list->columnWidth(1), 200);
  const auto tip_at = [&](int row) {
    QToolTip::hideText();
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  QVERIFY(!list->TextCut(list->model()->index(0, 0)));
  QCOMPARE(list->TextCut(list->model()->index(1, 0)), long_cut);
  QCOMPARE(tip_at(0), QStringLiteral("C:\\a.txt"));
  QCOMPARE(tip_at(1), QStringLiteral("C:\\docs\\") + long_name);
  QToolTip::hideText();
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
  QCOMPARE(form1_->StatusText(), Done(1, QStringLiteral("large")));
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
  QCOMPARE(form1_->StatusText(), Done(count, QStringLiteral("many")));
  QCOMPARE(Listing(Path(QStringLiteral("dest/many"))).size(), count);

  QCOMPARE(statuses.takeLast(), Done(count, QStringLiteral("many")));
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
  // Other files, or several, are offered for adding: main_window_edits_test.cpp.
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
              {form1_->ToolButton6, QStringLiteral("Извлечь все файлы (Ctrl+E)")}};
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

// Four Western names are too few to tell the code page for sure:
// "Определить автоматически" shows them in the likeliest code page, says it
// is a guess, and offers the next ones in its box; one chosen there is the
// code page the names are then read in.
void MainWindowTest::guessedCodePageOffersOthers() {
  if (!maf::CanDetectCodePage()) QSKIP("this build has no code-page detector");
  const QStringList names{"Größe", "café", "naïve_résumé", "Ångström"};
  std::vector<std::u16string> stored;
  QStringList rows;
  for (const QString& name : names) {
    stored.push_back(name.toStdU16String());
    rows << name + QStringLiteral("|1 bytes");
  }
  QVERIFY(OpenArchive(MakeFile(QStringLiteral("few.MAF"),
                               ArchiveIn(stored, maf::CodePage(1252), {"x", "x", "x", "x"}))));
  const QString western = ui::CodePageText(maf::CodePage(1252));
  QString text;
  QStringList offered;
  auto answered = harness::WhenModal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    QAbstractButton* wanted = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      offered << button->text();
      if (button->text() == western) wanted = button;
    }
    (wanted != nullptr ? wanted : box->button(QMessageBox::Ok))->click();
  });
  CodePageAction(QStringLiteral("Определить автоматически"))->trigger();
  QVERIFY(answered->done);
  QVERIFY2(text.startsWith(QStringLiteral("Кодировка имён определена предположительно: ")),
           qPrintable(text));
  // The likeliest is shown first; 1252 is among it and the others offered.
  if (!offered.contains(western)) {
    QVERIFY2(text.contains(western), qPrintable(text));
    QCOMPARE(form1_->StatusText(), QStringLiteral("Кодировка имён (предположительно): ") + western);
  } else {
    QCOMPARE(form1_->StatusText(), QStringLiteral("Кодировка имён: ") + western);
  }
  QVERIFY(!offered.contains(ui::CodePageText(maf::CodePage(1251))));
  QCOMPARE(Rows(form1_->ListView1), rows);
  QVERIFY(CodePageAction(western)->isChecked());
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

void MainWindowTest::extractFullPaths_data() {
  QTest::addColumn<bool>("full_paths");  // the box in the extract dialog checked
  QTest::addColumn<QStringList>("listing");
  QTest::newRow("stored folders kept")
      << true << QStringList{"docs",          "docs/docs",           "docs/docs/a.txt",
                             "docs/docs/sub", "docs/docs/sub/b.txt", "docs/evil.txt",
                             "docs/top.txt"};
  QTest::newRow("flat, as before")
      << false << QStringList{"docs", "docs/a.txt", "docs/b.txt", "docs/evil.txt", "docs/top.txt"};
}

// The extract dialog's "Сохранять пути папок" recreates the folders stored
// in the names below the destination, never outside it; the choice is
// offered again the next time.
void MainWindowTest::extractFullPaths() {
  QFETCH(bool, full_paths);
  QFETCH(QStringList, listing);
  const QString archive = MakeFile(QStringLiteral("docs.MAF"),
                                   harness::ArchiveOf({"C:\\docs\\a.txt", "C:\\docs\\sub\\b.txt",
                                                       "..\\..\\evil.txt", "D:top.txt"},
                                                      {"first", "second", "evil", "top"}));
  QVERIFY(OpenArchive(archive));
  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));

  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  bool offered_unchecked = false;
  auto answered = AnswerFileDialog(destination, [&](QFileDialog* dialog) {
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QStringLiteral("Сохранять пути папок"));
    QVERIFY(box->isVisible());
    offered_unchecked = !box->isChecked();
    if (full_paths) box->click();
  });
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QVERIFY(offered_unchecked);
  QCOMPARE(form1_->StatusText(), Done(4, QStringLiteral("docs")));
  QCOMPARE(Listing(destination), listing);
  const QString a = full_paths ? QStringLiteral("dest/docs/docs/a.txt") : "dest/docs/a.txt";
  const QString b = full_paths ? QStringLiteral("dest/docs/docs/sub/b.txt") : "dest/docs/b.txt";
  QCOMPARE(FileBytes(Path(a)), QByteArray("first"));
  QCOMPARE(FileBytes(Path(b)), QByteArray("second"));

  // The dialog remembers the choice for the next extraction.
  bool checked_next_time = !full_paths;
  auto again = harness::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    checked_next_time = dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"))->isChecked();
    dialog->reject();
  });
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(again->done);
  QCOMPARE(checked_next_time, full_paths);
}

// An extraction with "Сохранять пути папок" that fails while writing (the
// file-size limit stands in for a full disk) leaves no empty folders: not
// those of the stored path, nor the one named after the archive.
void MainWindowTest::failedExtractLeavesNoFolders() {
  QVERIFY(OpenArchive(
      MakeFile(QStringLiteral("sound.MAF"),
               harness::ArchiveOf({"/home/user/data/big.wav"}, {QByteArray(256 * 1024, 'w')}))));
  const QString destination = Path(QStringLiteral("dest"));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = 64 * 1024;
  QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto restore = qScopeGuard([&] {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
  });

  auto box = ReadMessageBox();
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  auto answered = AnswerFileDialog(destination, [](QFileDialog* dialog) {
    dialog->findChild<QCheckBox*>(QStringLiteral("FullPaths"))->setChecked(true);
  });
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QVERIFY(box->seen());
  QVERIFY2(box->text.startsWith(QStringLiteral("Cannot write file")), qPrintable(box->text));
  QCOMPARE(Listing(destination), QStringList());
  QCOMPARE(form1_->StatusText(), QStringLiteral("Извлечение не удалось"));
}

void MainWindowTest::addToArchive_data() {
  QTest::addColumn<unsigned>("code_page");  // chosen in the list's menu before adding
  QTest::newRow("default code page") << maf::CodePage::Default().number();
  QTest::newRow("cp866 chosen") << 866u;
}

// "Добавить файлы в этот архив" shows the packer window for the open
// archive: its pack command appends the files listed, in the archive's code
// page, without asking for a name; the old members stay byte for byte, the
// new ones come last, and the main window lists the archive again.
void MainWindowTest::addToArchive() {
  QFETCH(unsigned, code_page);
  const maf::CodePage chosen(code_page);
  const QString archive =
      MakeFile(QStringLiteral("photos.MAF"),
               ArchiveIn({u"C:\\Фото\\море.jpg", u"C:\\b.txt"}, chosen, {"sea picture", "bbb"}));
  const std::vector<maf::TFileNfo> old_directory = StoredDirectory(archive);
  const QByteArray old_bytes = FileBytes(archive);
  const QString added = MakeFile(QStringLiteral("жук.txt"), "beetle");
  QVERIFY(OpenArchive(archive));
  if (chosen != maf::CodePage::Default()) {
    CodePageAction(ui::CodePageText(chosen))->trigger();
  }
  const QStringList old_rows{QStringLiteral("море.jpg|11 bytes"), QStringLiteral("b.txt|3 bytes")};
  QCOMPARE(Rows(form1_->ListView1), old_rows);
  const QString old_title = form2_->windowTitle();

  QString title;
  std::shared_ptr<harness::Watch> save_dialog;
  auto shown = harness::WhenModal<TForm2>([&](TForm2* form) {
    title = form->windowTitle();
    auto answered = AnswerFileDialog(added);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QVERIFY(answered->done);
    // No name is asked for.
    save_dialog = harness::CancelFileDialog();
    QSignalSpy finished(form, &TForm2::PackFinished);
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(10000));
  });
  QAction* action = ListAction(QStringLiteral("Добавить файлы в этот архив"));
  QVERIFY(action != nullptr && action->isEnabled());
  action->trigger();
  QVERIFY(shown->done);
  QVERIFY(save_dialog != nullptr && !save_dialog->done);
  save_dialog->active = false;
  QCOMPARE(title, QStringLiteral("Добавление файлов в архив photos.MAF"));
  // The packer window has closed, with its list emptied and its caption back.
  QVERIFY(form2_->isHidden());
  QCOMPARE(form2_->RowCount(), 0);
  QCOMPARE(form2_->windowTitle(), old_title);

  const std::vector<maf::TFileNfo> directory = StoredDirectory(archive);
  QCOMPARE(directory.size(), std::size_t{3});
  for (std::size_t i = 0; i < 2; ++i) {
    QCOMPARE(directory[i].fn, old_directory[i].fn);
    QCOMPARE(directory[i].size, old_directory[i].size);
    QCOMPARE(FileBytes(archive).mid(directory[i].offset, directory[i].size),
             old_bytes.mid(old_directory[i].offset, old_directory[i].size));
  }
  QCOMPARE(directory[2].fn, maf::EncodeName(added.toStdU16String(), chosen));
  QCOMPARE(FileBytes(archive).mid(directory[2].offset), QByteArray("beetle"));
  bool well_formed = false;
  ReadArchiveFile(archive, &well_formed);
  QVERIFY(well_formed);

  // Listed again, in the code page chosen.
  QCOMPARE(Rows(form1_->ListView1), old_rows + QStringList{QStringLiteral("жук.txt|6 bytes")});
  QCOMPARE(ArchiveNameText(), archive);
  QCOMPARE(form1_->ArchiveSummary(), QStringLiteral("photos.MAF — 3 файла, 20 bytes"));
  QVERIFY(CodePageAction(ui::CodePageText(chosen))->isChecked());

  // The add-files button packs into a new archive again.
  auto packer = harness::WhenModal<TForm2>([&](TForm2* form) {
    title = form->windowTitle();
    form->done(QDialog::Rejected);
  });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(packer->done);
  QCOMPARE(title, QStringLiteral("Добавление файлов в архив"));
  QVERIFY(form2_->AppendTarget().empty());
}

void MainWindowTest::deleteMembers_data() {
  QTest::addColumn<bool>("sorted");          // the list sorted by size, descending
  QTest::addColumn<QList<int>>("selected");  // rows as shown
  QTest::addColumn<bool>("by_key");          // Delete pressed in the list
  QTest::addColumn<bool>("confirmed");
  QTest::addColumn<QString>("question");
  QTest::addColumn<QStringList>("left");  // in directory order
  // Directory order: a.txt 1 byte, b.txt 2, c.txt 3, d.txt 4.
  QTest::newRow("one") << false << QList<int>{1} << false << true
                       << "Удалить 1 файл из архива four.MAF?"
                       << QStringList{"a.txt", "c.txt", "d.txt"};
  QTest::newRow("three apart") << false << QList<int>{3, 0, 2} << false << true
                               << "Удалить 3 файла из архива four.MAF?" << QStringList{"b.txt"};
  QTest::newRow("all") << false << QList<int>{0, 1, 2, 3} << false << true
                       << "Удалить 4 файла из архива four.MAF?" << QStringList{};
  QTest::newRow("sorted view: the members shown")
      << true << QList<int>{0, 3} << false << true << "Удалить 2 файла из архива four.MAF?"
      << QStringList{"b.txt", "c.txt"};
  QTest::newRow("Delete key") << false << QList<int>{0} << true << true
                              << "Удалить 1 файл из архива four.MAF?"
                              << QStringList{"b.txt", "c.txt", "d.txt"};
  QTest::newRow("declined") << false << QList<int>{1, 2} << false << false
                            << "Удалить 2 файла из архива four.MAF?"
                            << QStringList{"a.txt", "b.txt", "c.txt", "d.txt"};
}

// "Удалить из архива" asks first, naming how many files and the archive;
// confirmed, it removes exactly the members of the rows selected, keeps the
// others byte for byte and lists the archive again; declined, nothing
// changes.
void MainWindowTest::deleteMembers() {
  QFETCH(bool, sorted);
  QFETCH(QList<int>, selected);
  QFETCH(bool, by_key);
  QFETCH(bool, confirmed);
  QFETCH(QString, question);
  QFETCH(QStringList, left);
  const QStringList names{"a.txt", "b.txt", "c.txt", "d.txt"};
  QList<QByteArray> data;
  for (int i = 0; i < 4; ++i) data << QByteArray(i + 1, static_cast<char>('1' + i));
  const QString archive =
      MakeFile(QStringLiteral("four.MAF"),
               harness::ArchiveOf({"C:\\a.txt", "C:\\b.txt", "C:\\c.txt", "C:\\d.txt"}, data));
  QVERIFY(OpenArchive(archive));
  QVERIFY(!ListAction(QStringLiteral("Удалить из архива"))->isEnabled());  // nothing selected
  if (sorted) {
    harness::ClickColumnTitle(form1_->ListView1, 1);
    harness::ClickColumnTitle(form1_->ListView1, 1);
  }
  const QByteArray before = FileBytes(archive);
  harness::SelectRows(form1_->ListView1, selected);
  const QStringList state_before = MainState();

  std::shared_ptr<harness::SeenBox> box;
  if (by_key) {
    harness::SelectRows(form1_->ListView1, selected);
    QSignalSpy finished(form1_.get(), &TForm1::DeleteFinished);
    box = ReadMessageBox(QMessageBox::Yes);
    QVERIFY(harness::PressIn(form1_.get(), form1_->ListView1, Qt::Key_Delete));
    QVERIFY(finished.count() == 1 || finished.wait(10000));
  } else {
    box = Delete(selected, confirmed ? QMessageBox::Yes : QMessageBox::No);
  }
  QVERIFY(box->seen());
  QCOMPARE(box->title, kBoxTitle);
  QCOMPARE(box->icon, QMessageBox::Question);
  QCOMPARE(box->text, question);
  QCOMPARE(box->buttons, QMessageBox::Yes | QMessageBox::No);
  QVERIFY(!form1_->Busy());

  if (!confirmed) {
    QCOMPARE(FileBytes(archive), before);
    QCOMPARE(MainState(), state_before);
    return;
  }
  bool well_formed = false;
  const std::vector<Member> members = ReadArchiveFile(archive, &well_formed);
  QVERIFY(well_formed);
  QStringList rows;
  qint64 total = 0;
  QCOMPARE(members.size(), static_cast<std::size_t>(left.size()));
  for (qsizetype i = 0; i < left.size(); ++i) {
    const QByteArray& bytes = data[names.indexOf(left[i])];
    QCOMPARE(members[i].name, QStringLiteral("C:\\") + left[i]);
    QCOMPARE(members[i].data, bytes);
    rows << QStringLiteral("%1|%2 bytes").arg(left[i]).arg(bytes.size());
    total += bytes.size();
  }
  QCOMPARE(Rows(form1_->ListView1), rows);
  QCOMPARE(maf::FileCount, left.size());
  QCOMPARE(ArchiveNameText(), archive);
  QCOMPARE(form1_->ArchiveSummary(),
           QStringLiteral("four.MAF — %1, %2 bytes").arg(unit1::FilesText(left.size())).arg(total));
  QCOMPARE(Listing(dir_->path()), QStringList{QStringLiteral("four.MAF")});
}

void MainWindowTest::failedDelete_data() {
  QTest::addColumn<int>("damage");              // 0: none; 1: a member kept damaged
  QTest::addColumn<QByteArray>("replaced_by");  // what the archive becomes once open; "-": gone
  QTest::addColumn<QString>("message");         // %1: the archive
  // Damaged behind the window's back: an archive damaged when opened is
  // offered no deletion (damagedArchiveNotChanged).
  QTest::newRow("member kept comes to lie beyond the end")
      << 0
      << harness::ArchiveBytes({{"C:\\a.txt", 4, 4 + 2 * 280}, {"C:\\b.txt", 3, 10000}}, "aaaabbb")
      << "Archive \"%1\" is damaged: member 2 \"C:\\\\b.txt\": its data (bytes 10000 to 10002) "
         "lies beyond the end of the file, which has 571 bytes.";
  QTest::newRow("archive replaced by something unreadable")
      << 0 << QByteArray("ab") << "Archive \"%1\" is damaged: it is shorter than 4 bytes.";
  QTest::newRow("archive gone") << 0 << QByteArray("-")
                                << "Cannot open file \"%1\". No such file or directory.";
}

// A deletion that fails shows the error and leaves the archive on disk, and
// the list of it, as they were.
void MainWindowTest::failedDelete() {
  QFETCH(int, damage);
  QFETCH(QByteArray, replaced_by);
  QFETCH(QString, message);
  const qint32 start = 4 + 2 * 280;
  std::vector<maf::TFileNfo> records{{"C:\\a.txt", 4, start}, {"C:\\b.txt", 3, start + 4}};
  if (damage == 1) records[1].offset = 10000;
  const QString archive =
      MakeFile(QStringLiteral("two.MAF"), harness::ArchiveBytes(records, "aaaabbb"));
  // A damaged archive says so when it is opened already.
  auto damaged = damage == 1 ? ReadMessageBox() : nullptr;
  QVERIFY(OpenArchive(archive));
  if (damaged) QTRY_VERIFY(damaged->seen());
  if (replaced_by == "-") {
    QVERIFY(QFile::remove(archive));
  } else if (!replaced_by.isEmpty()) {
    QVERIFY(!MakeFile(QStringLiteral("two.MAF"), replaced_by).isEmpty());
  }
  const bool exists = QFile::exists(archive);
  const QByteArray before = FileBytes(archive);
  const QStringList rows_before = Rows(form1_->ListView1);

  auto question = ReadMessageBox(QMessageBox::Yes);
  QSignalSpy finished(form1_.get(), &TForm1::DeleteFinished);
  harness::SelectRows(form1_->ListView1, {0});
  ListAction(QStringLiteral("Удалить из архива"))->trigger();
  QVERIFY(question->seen());
  // The error comes once the job has ended.
  auto failure = ReadMessageBox();
  QVERIFY(finished.count() == 1 || finished.wait(10000));
  QTRY_VERIFY(failure->seen());
  QCOMPARE(failure->title, kBoxTitle);
  QCOMPARE(failure->icon, QMessageBox::Critical);
  QCOMPARE(failure->text, message.arg(archive));

  QCOMPARE(QFile::exists(archive), exists);
  QCOMPARE(FileBytes(archive), before);
  QCOMPARE(Listing(dir_->path()), exists ? QStringList{QStringLiteral("two.MAF")} : QStringList{});
  QCOMPARE(Rows(form1_->ListView1), rows_before);
  QCOMPARE(ArchiveNameText(), archive);
  QCOMPARE(form1_->StatusText(), QStringLiteral("Удаление не удалось"));
  QVERIFY(!form1_->Busy());
  QVERIFY(form1_->ToolButton4->isEnabled());
}

// The extract button stops a deletion, which leaves the archive as it was.
void MainWindowTest::cancelDelete() {
  const qint32 size = 256 << 20;  // copied in steps of 32 MiB
  const qint32 start = 4 + 2 * 280;
  const QString archive =
      MakeFile(QStringLiteral("large.MAF"),
               harness::ArchiveBytes(
                   {{"C:\\large.bin", size, start}, {"C:\\small.txt", 5, start + size}}, {}));
  QVERIFY(QFile::resize(archive, start + qint64{size}));  // sparse
  {
    QFile file(archive);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write("small"), 5);
  }
  const QByteArray head = FileBytes(archive).left(start);
  QVERIFY(OpenArchive(archive));
  const QStringList rows_before = Rows(form1_->ListView1);

  auto question = ReadMessageBox(QMessageBox::Yes);
  QSignalSpy finished(form1_.get(), &TForm1::DeleteFinished);
  harness::SelectRows(form1_->ListView1, {1});
  ListAction(QStringLiteral("Удалить из архива"))->trigger();
  QVERIFY(question->seen());
  QVERIFY(form1_->Busy());
  QCOMPARE(form1_->StatusText(), QStringLiteral("Удаляются файлы из архива"));
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Остановить удаление (Ctrl+E)"));
  QVERIFY(!form1_->ToolButton4->isEnabled());
  auto error = ReadMessageBox();
  QTest::mouseClick(form1_->ToolButton6, Qt::LeftButton);
  QVERIFY(finished.count() == 1 || finished.wait(20000));

  QVERIFY(!error->seen());
  QCOMPARE(form1_->StatusText(), QStringLiteral("Удаление прервано"));
  QCOMPARE(QFileInfo(archive).size(), start + qint64{size} + 5);
  QCOMPARE(FileBytes(archive).left(start), head);
  QCOMPARE(Listing(dir_->path()), QStringList{QStringLiteral("large.MAF")});
  QCOMPARE(Rows(form1_->ListView1), rows_before);
  QCOMPARE(form1_->ToolButton6->toolTip(), QStringLiteral("Извлечь выбранные: 1 (Ctrl+E)"));
}

// The menu "Кодировка имён" lists every code page the library reads, each
// by a name of its own, and then detection.
void MainWindowTest::damagedArchiveNotChanged_data() {
  QTest::addColumn<bool>("damaged");
  QTest::newRow("sound") << false;
  QTest::newRow("damaged") << true;
}

// A damaged archive can be read from but not changed: adding, deleting and
// renaming are not offered, and their tooltips say why; on a sound one
// they are.
void MainWindowTest::damagedArchiveNotChanged() {
  QFETCH(bool, damaged);
  const qint32 start = 4 + 2 * 280;
  const QString archive = MakeFile(
      QStringLiteral("two.MAF"),
      harness::ArchiveBytes(
          {{"C:\\a.txt", 4, start}, {"C:\\b.txt", 3, damaged ? 10000 : start + 4}}, "aaaabbb"));
  auto opened = ReadMessageBox();
  QVERIFY(OpenArchive(archive));
  QCOMPARE(opened->seen(), damaged);
  opened->watch->active = false;
  const QByteArray before = FileBytes(archive);
  ui::ReportView* list = form1_->ListView1;
  harness::SelectRows(list, {0});
  const QString why = QStringLiteral("Архив повреждён: изменять его нельзя");
  for (const QString& text :
       {QStringLiteral("Добавить файлы в этот архив"), QStringLiteral("Удалить из архива"),
        QStringLiteral("Переименовать")}) {
    QAction* action = ListAction(text);
    QVERIFY2(action != nullptr, qPrintable(text));
    QCOMPARE(action->isEnabled(), !damaged);
    QCOMPARE(action->toolTip() == why, damaged);
  }
  // Neither the keys ask for what cannot be done.
  auto question = ReadMessageBox(QMessageBox::No);
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Delete));
  QTRY_COMPARE(question->seen(), !damaged);
  question->watch->active = false;
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_F2));
  const auto* editor = list->viewport()->findChild<QLineEdit*>();
  QCOMPARE(editor != nullptr && editor->isVisible(), !damaged);
  QCOMPARE(FileBytes(archive), before);
}

void MainWindowTest::appendListApart_data() {
  QTest::addColumn<bool>("stopped");  // the add is stopped; otherwise the window just closed
  QTest::newRow("window closed without adding") << false;
  QTest::newRow("add stopped") << true;
}

// "Добавить файлы в этот архив" shows the packer with a list of its own,
// its button reading "Добавить": files gathered there and not added are not
// offered later for a new archive, and the files gathered for a new archive
// are still there.
void MainWindowTest::appendListApart() {
  QFETCH(bool, stopped);
  const QString archive =
      MakeFile(QStringLiteral("old.MAF"), harness::ArchiveOf({"C:\\a.txt"}, {"aaa"}));
  const QByteArray before = FileBytes(archive);
  const QString for_new = MakeFile(QStringLiteral("new.txt"), "new");
  const QString for_old = MakeFile(QStringLiteral("large.bin"), {});
  if (stopped) QVERIFY(QFile::resize(for_old, qint64{1} << 30));
  form2_->AddFiles({for_new});
  QVERIFY(OpenArchive(archive));

  QString button;
  int rows_shown = -1;
  auto appending = harness::WhenModal<TForm2>([&](TForm2* form) {
    button = form->BitBtn4->text();
    rows_shown = form->RowCount();
    form->AddFiles({for_old});
    if (stopped) {
      QSignalSpy finished(form, &TForm2::PackFinished);
      QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
      auto* progress = form->findChild<QProgressDialog*>();
      QVERIFY(progress != nullptr);
      QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
      QVERIFY(finished.count() == 1 || finished.wait(20000));
    }
    form->done(QDialog::Rejected);
  });
  ListAction(QStringLiteral("Добавить файлы в этот архив"))->trigger();
  QVERIFY(appending->done);
  QCOMPARE(button, QStringLiteral("Добавить"));
  QCOMPARE(rows_shown, 0);
  QCOMPARE(FileBytes(archive), before);

  QStringList rows;
  auto packing = harness::WhenModal<TForm2>([&](TForm2* form) {
    button = form->BitBtn4->text();
    rows = Rows(form->ListView1);
    form->done(QDialog::Rejected);
  });
  QTest::mouseClick(form1_->ToolButton2, Qt::LeftButton);
  QVERIFY(packing->done);
  QCOMPARE(button, QStringLiteral("Запаковать"));
  QCOMPARE(rows, QStringList{QStringLiteral("new.txt|3 bytes|") + for_new});
}

void MainWindowTest::listMenuFromKeyboard_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Shift+F10") << int{Qt::Key_F10} << int{Qt::ShiftModifier};
  QTest::newRow("menu key") << int{Qt::Key_Menu} << int{Qt::NoModifier};
}

// Shift+F10 and the menu key open the list's menu under the current row;
// each of its entries has a letter of its own, and through them the list is
// sorted by a column from the keyboard.
void MainWindowTest::listMenuFromKeyboard() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QVERIFY(OpenArchive(
      MakeFile(QStringLiteral("three.MAF"),
               harness::ArchiveOf({"C:\\b.txt", "C:\\c.txt", "C:\\a.txt"}, {"22", "1", "333"}))));
  ui::ReportView* list = form1_->ListView1;
  list->setFocus();
  list->setCurrentIndex(list->model()->index(1, 0));
  // Presses a letter in the menu that is open, as the keyboard types it.
  const auto type_in_menu = [](QChar letter) {
    QWidget* menu = QApplication::activePopupWidget();
    if (menu == nullptr) return false;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(menu, &press);
    return true;
  };
  QStringList texts;
  QRect menu_place;
  bool sorted = false;
  std::shared_ptr<harness::Watch> submenu;
  auto opened = harness::WhenPopup([&](QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    QVERIFY(menu != nullptr);
    menu_place = menu->geometry();
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    // "Сортировка", then in it "По размеру".
    submenu = harness::WhenPopup(
        [&](QWidget*) {
          QVERIFY(type_in_menu(QChar(u'р')));
          sorted = true;
        },
        menu);
    QVERIFY(type_in_menu(QChar(u'с')));
  });
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
  QVERIFY(opened->done);
  QTRY_VERIFY(sorted);
  QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
  QCOMPARE(Rows(list), QStringList({"c.txt|1 bytes", "b.txt|2 bytes", "a.txt|3 bytes"}));

  // Under the current row, inside the list.
  const QRect row = list->visualRect(list->model()->index(1, 0));
  QCOMPARE(menu_place.topLeft(), list->viewport()->mapToGlobal(row.bottomLeft()));
  // Each entry has a letter of its own.
  QSet<QChar> letters;
  for (const QString& text : texts) {
    const qsizetype mark = text.indexOf(u'&');
    QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
    letters.insert(text[mark + 1].toLower());
  }
  QCOMPARE(letters.size(), texts.size());
}

void MainWindowTest::latinLettersInQuestions_data() {
  QTest::addColumn<int>("key");  // with Alt
  QTest::addColumn<bool>("deleted");
  QTest::newRow("Alt+L: the key of Д, Да") << int{Qt::Key_L} << true;
  QTest::newRow("Alt+Y: the key of Н, Нет") << int{Qt::Key_Y} << false;
}

// The buttons of a question answer to Alt with the letter of their text on
// a Latin keyboard layout too: Alt with the key that carries it.
void MainWindowTest::latinLettersInQuestions() {
  QFETCH(int, key);
  QFETCH(bool, deleted);
  const QString archive = MakeFile(QStringLiteral("two.MAF"),
                                   harness::ArchiveOf({"C:\\a.txt", "C:\\b.txt"}, {"a", "b"}));
  QVERIFY(OpenArchive(archive));
  harness::SelectRows(form1_->ListView1, {0});
  QStringList buttons;
  auto answered = harness::WhenModal<QMessageBox>([&](QMessageBox* box) {
    for (const QAbstractButton* button : box->buttons()) buttons << button->text();
    QVERIFY(harness::PressIn(box, box, Qt::Key(key), Qt::AltModifier));
    // Not answered by the keys: closed, for the checks below to fail.
    if (!QTest::qWaitFor([&] { return !box->isVisible(); }, 2000)) box->reject();
  });
  QSignalSpy finished(form1_.get(), &TForm1::DeleteFinished);
  ListAction(QStringLiteral("Удалить из архива"))->trigger();
  QVERIFY(answered->done);
  if (!buttons.contains(QStringLiteral("&Да"))) QSKIP("Qt's Russian texts are not installed");
  if (deleted) QVERIFY(finished.count() == 1 || finished.wait(10000));
  QCOMPARE(StoredDirectory(archive).size(), deleted ? std::size_t{1} : std::size_t{2});
}

void MainWindowTest::accessibleNames_data() {
  QTest::addColumn<bool>("open");  // an archive open
  QTest::newRow("at start") << false;
  QTest::newRow("archive open") << true;
}

// What a screen reader names each part of the window by: none is nameless.
void MainWindowTest::accessibleNames() {
  QFETCH(bool, open);
  if (open) {
    QVERIFY(
        OpenArchive(MakeFile(QStringLiteral("one.MAF"), harness::ArchiveOf({"C:\\a.txt"}, {"a"}))));
  }
  const struct {
    QWidget* widget;
    const char* what;
  } widgets[] = {{form1_->ToolButton2, "add-files button"},
                 {form1_->ToolButton4, "open button"},
                 {form1_->ToolButton6, "extract button"},
                 {form1_->ListView1, "list"},
                 {form1_->ProgressBar1, "progress bar"},
                 {form1_->StatusPanels1->NamePanel(), "archive's name"},
                 {form1_->StatusPanels1->SummaryPanel(), "archive's summary"}};
  for (const auto& shown : widgets) {
    if (!open && shown.widget->parentWidget() != nullptr &&
        qobject_cast<ui::ElidedLabel*>(shown.widget) != nullptr) {
      continue;  // nothing to name while no archive is open
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown.widget);
    QVERIFY2(accessible != nullptr, shown.what);
    QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), shown.what);
  }
}

void MainWindowTest::codePageMenu() {
  QAction* menu = ListAction(QStringLiteral("Кодировка имён"));
  QVERIFY(menu != nullptr && menu->menu() != nullptr);
  QStringList texts;
  for (const QAction* action : menu->menu()->actions()) {
    if (!action->isSeparator()) texts << QString(action->text()).remove(u'&');
  }
  QStringList expected;
  for (const maf::CodePage code_page : maf::CodePage::Supported()) {
    expected << ui::CodePageText(code_page);
    QVERIFY2(expected.back().contains(u'('), qPrintable(expected.back()));
  }
  expected << QStringLiteral("Определить автоматически");
  QCOMPARE(texts, expected);
  QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
  QCOMPARE(ui::CodePageText(maf::CodePage(1251)), QStringLiteral("Windows-1251 (кириллица)"));
  QCOMPARE(ui::CodePageText(maf::CodePage(866)), QStringLiteral("CP866 (кириллица DOS)"));
}

void MainWindowTest::codePageSwitch_data() {
  QTest::addColumn<QString>("stored");  // the name, as stored in the code page
  QTest::addColumn<unsigned>("code_page");
  QTest::addColumn<QString>("shown");  // its display name, read in that code page
  QTest::newRow("cp866") << "C:\\Документы\\Отчёт.txt" << 866u << "Отчёт.txt";
  QTest::newRow("cp1252") << "C:\\Café Müller.txt" << 1252u << "Café Müller.txt";
  QTest::newRow("Shift_JIS") << "C:\\写真\\沖縄の海.jpg" << 932u << "沖縄の海.jpg";
}

// A code page chosen in the list's menu "Кодировка имён" lists the names in
// it and names the files extracted; opening an archive goes back to the
// default.
void MainWindowTest::codePageSwitch() {
  QFETCH(QString, stored);
  QFETCH(unsigned, code_page);
  QFETCH(QString, shown);
  const QString archive =
      MakeFile(QStringLiteral("names.MAF"),
               ArchiveIn({stored.toStdU16String()}, maf::CodePage(code_page), {"data"}));
  QVERIFY(!ListAction(QStringLiteral("Кодировка имён"))->isEnabled());  // no archive open
  QVERIFY(OpenArchive(archive));
  const QString default_text = ui::CodePageText(maf::CodePage::Default());
  QVERIFY(CodePageAction(default_text)->isChecked());
  const QStringList default_rows = Rows(form1_->ListView1);
  QVERIFY(default_rows.front() != shown + QStringLiteral("|4 bytes"));

  QAction* action = CodePageAction(ui::CodePageText(maf::CodePage(code_page)));
  QVERIFY(action != nullptr && action->isEnabled());
  action->trigger();
  QCOMPARE(Rows(form1_->ListView1), QStringList{shown + QStringLiteral("|4 bytes")});
  QVERIFY(action->isChecked());
  QVERIFY(!CodePageAction(default_text)->isChecked());
  QCOMPARE(form1_->ArchiveSummary(), QStringLiteral("names.MAF — 1 файл, 4 bytes"));

  // A drag carries a copy named so.
  QAbstractItemModel* rows = form1_->ListView1->model();
  std::unique_ptr<QMimeData> dragged(rows->mimeData({rows->index(0, 0)}));
  QVERIFY(dragged != nullptr && dragged->urls().size() == 1);
  QCOMPARE(QFileInfo(dragged->urls().front().toLocalFile()).fileName(), shown);

  // Extraction names the file so, and the status bar names the member so.
  QStringList statuses;
  connect(form1_.get(), &TForm1::StatusTextChanged, form1_.get(), [&](const QString& status) {
    if (status.startsWith(Extracting({}))) statuses << status;
  });
  ui::Job::report_interval = std::chrono::milliseconds(0);
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  QVERIFY(Extract(Path(QStringLiteral("dest"))));
  QCOMPARE(FileBytes(Path(QStringLiteral("dest/names/")) + shown), QByteArray("data"));
  QCOMPARE(statuses, QStringList{Extracting(shown)});

  // Opening an archive, even this one again, reads it in the default.
  QVERIFY(OpenArchive(archive));
  QCOMPARE(Rows(form1_->ListView1), default_rows);
  QVERIFY(CodePageAction(default_text)->isChecked());
  QVERIFY(!action->isChecked());
}

void MainWindowTest::detectCodePage_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<unsigned>("stored_in");
  QTest::addColumn<unsigned>("chosen");  // the code page chosen before detecting
  QTest::addColumn<unsigned>("detected");
  QTest::addColumn<bool>("confident");
  QTest::newRow("Western names: cp1252")
      << QStringList{"C:\\Dokumente\\Übersicht Preisliste.xls",
                     "C:\\Documents\\Résumé.doc",
                     "D:\\Photos\\Café Müller.jpg",
                     "C:\\Música\\Canción de la niña.mp3",
                     "C:\\Documents\\Façade été.png",
                     "C:\\Dokumente\\Straßenbahn Fahrplan.pdf",
                     "C:\\Documents\\Noël à Genève.txt",
                     "C:\\Bilder\\Größe und Gewicht.doc"}
      << 1252u << maf::CodePage::Default().number() << 1252u << true;
  QTest::newRow("Russian names in cp866")
      << QStringList{"C:\\Документы\\Отчёт за 2023 год.docx", "C:\\Документы\\Договор аренды.pdf",
                     "D:\\Фотографии\\Отпуск на море.jpg", "C:\\Работа\\Счёт-фактура.xls"}
      << 866u << 1252u << 866u << true;
  QTest::newRow("only ASCII: weak, the default")
      << QStringList{"C:\\a.txt", "C:\\docs\\b.txt"} << 1252u << 866u
      << maf::CodePage::Default().number() << false;
}

// "Определить автоматически" chooses the code page the names read best in;
// when it cannot tell, it goes back to the default and says so.
void MainWindowTest::detectCodePage() {
  QFETCH(QStringList, names);
  QFETCH(unsigned, stored_in);
  QFETCH(unsigned, chosen);
  QFETCH(unsigned, detected);
  QFETCH(bool, confident);
  if (!maf::CanDetectCodePage()) QSKIP("this build has no code-page detector");
  std::vector<std::u16string> stored;
  QList<QByteArray> data;
  QStringList rows;
  for (const QString& name : names) {
    stored.push_back(name.toStdU16String());
    data << QByteArray("x");
    rows << name.mid(name.lastIndexOf(u'\\') + 1) + QStringLiteral("|1 bytes");
  }
  const QString archive =
      MakeFile(QStringLiteral("guess.MAF"), ArchiveIn(stored, maf::CodePage(stored_in), data));
  QVERIFY(OpenArchive(archive));
  CodePageAction(ui::CodePageText(maf::CodePage(chosen)))->trigger();

  auto box = ReadMessageBox();
  QAction* detect = CodePageAction(QStringLiteral("Определить автоматически"));
  QVERIFY(detect != nullptr && detect->isEnabled());
  detect->trigger();
  const QString detected_text = ui::CodePageText(maf::CodePage(detected));
  QVERIFY(CodePageAction(detected_text)->isChecked());
  QCOMPARE(Rows(form1_->ListView1), rows);
  if (confident) {
    QVERIFY(!box->seen());
    QCOMPARE(form1_->StatusText(), QStringLiteral("Кодировка имён: ") + detected_text);
  } else {
    QVERIFY(box->seen());
    QCOMPARE(box->icon, QMessageBox::Information);
    QCOMPARE(box->text, QStringLiteral("Кодировку имён определить не удалось."));
    QCOMPARE(box->informative,
             QStringLiteral("Имена показаны в кодировке по умолчанию: %1.").arg(detected_text));
  }
}

QUORVEL_WINDOW_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
