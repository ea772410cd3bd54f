// A member opened with "Открыть" and saved in its application is offered
// for the archive: driven offscreen with a stand-in for the desktop's
// opener, the extracted file written as an editor writes it, the questions
// and boxes answered as they come up, then the archive's bytes and the
// files left on disk checked.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "harness.h"
#include "maf/codepage.h"
#include "member_watch.h"
#include "opened_members.h"
#include "progress_estimate.h"
#include "qt_text.h"
#include "startup.h"
#include "worker.h"

using harness::AnswerFileDialog;
using harness::DesktopStandIn;
using harness::FileBytes;
using harness::ReadArchiveFile;
using harness::ReadMessageBox;
using unit1::TForm1;
using unit2::TForm2;

namespace {

// The title every box of this test program has: its file is
// "Quorvel_Saveback.Tests".
const QString kBoxTitle = QStringLiteral("Quorvel_saveback");

const QStringList kNames = {"C:\\docs\\a.txt", "D:\\b.txt", "C:\\c.txt"};
const QList<QByteArray> kData = {"alpha", "bravo", "charlie"};

QString ArchiveNameText() {
  return QString::fromStdU16String(maf::PathToUtf16(unit1::ArchiveName));
}

// Writes `bytes` over `path` in place, as an editor that saves in place
// does.
bool Save(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Answers the message boxes that come up one after the other, the n-th
// with the n-th answer (OK once they run out), noting what each showed. A
// box already answered is never taken for the next while it closes.
class Boxes {
 public:
  explicit Boxes(QList<QMessageBox::StandardButton> answers) : answers_(std::move(answers)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
  }

  struct Seen {
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };
  const QList<Seen>& seen() const { return seen_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == last_) return;
    last_ = box;
    seen_.push_back({box->windowTitle(), box->text(), box->informativeText(), box->icon(),
                     box->standardButtons()});
    const QMessageBox::StandardButton answer =
        answers_.isEmpty() ? QMessageBox::Ok : answers_.takeFirst();
    if (QAbstractButton* button = box->button(answer)) {
      button->click();
    } else {
      box->reject();
    }
  }

  QList<QMessageBox::StandardButton> answers_;
  QList<Seen> seen_;
  QPointer<QMessageBox> last_;
  QTimer poll_;
};

}  // namespace

class SaveBackWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void savedBack_data();
  void savedBack();
  void declined();
  void savedDuringAJob();
  void refusedForAnotherArchive_data();
  void refusedForAnotherArchive();
  void failureKeepsTheFile();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  bool OpenArchive(const QString& path);
  // Opens the member of `row` with "Открыть" and returns the file it was
  // extracted to, as the desktop was asked to open it; empty on a failure.
  QString OpenMember(int row);
  // The private temporary folders the window made under the test's own.
  QStringList TemporaryFiles() const;

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<DesktopStandIn> desktop_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  QByteArray tmpdir_;
};

void SaveBackWindowTest::init() {
  ui::Job::report_interval = std::chrono::milliseconds(0);
  ui::MemberWatch::settle_time = std::chrono::milliseconds(50);
  harness::ClearSettings();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // The window's temporary folder goes under the test's, to be looked at.
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("tmp")));
  tmpdir_ = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(Path(QStringLiteral("tmp"))));
  desktop_ = std::make_unique<DesktopStandIn>();
  form1_ = std::make_unique<TForm1>();
  form2_ = std::make_unique<TForm2>(form1_.get());
  startup::ConnectWindows(*form1_, *form2_);
  form1_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

void SaveBackWindowTest::cleanup() {
  harness::StopWatches();
  form2_.reset();
  form1_.reset();
  desktop_.reset();
  if (tmpdir_.isEmpty()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", tmpdir_);
  }
  dir_.reset();
}

bool SaveBackWindowTest::OpenArchive(const QString& path) {
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  return answered->done && ArchiveNameText() == path;
}

QString SaveBackWindowTest::OpenMember(int row) {
  QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
  const qsizetype before = desktop_->Opened().size();
  ui::ReportView* list = form1_->ListView1;
  list->setCurrentIndex(list->model()->index(row, 0));
  if (!harness::PressIn(form1_.get(), list, Qt::Key_Return)) return {};
  if (!finished.wait(10000)) return {};
  QDeadlineTimer deadline(10000);
  while (desktop_->Opened().size() == before && !deadline.hasExpired()) QTest::qWait(10);
  return desktop_->Opened().value(before);
}

QStringList SaveBackWindowTest::TemporaryFiles() const {
  QStringList files;
  for (const QString& entry : harness::Listing(Path(QStringLiteral("tmp")))) {
    if (entry.startsWith(QStringLiteral("quorvel-")) &&
        QFileInfo(Path(QStringLiteral("tmp/") + entry)).isFile()) {
      files << entry;
    }
  }
  return files;
}

void SaveBackWindowTest::savedBack_data() {
  QTest::addColumn<int>("row");
  QTest::newRow("first") << 0;
  QTest::newRow("middle") << 1;
  QTest::newRow("last") << 2;
}

// Yes puts the saved bytes into the archive in the member's place and under
// its name, the others as they were; a later save is asked about again.
// The list shows the new size, with the member still the current row, and
// the temporary folder goes with the window.
void SaveBackWindowTest::savedBack() {
  QFETCH(int, row);
  const QString archive = harness::MakeFile(QDir(dir_->path()), QStringLiteral("docs.MAF"),
                                            harness::ArchiveOf(kNames, kData));
  QVERIFY(OpenArchive(archive));
  const QString file = OpenMember(row);
  QVERIFY(!file.isEmpty());
  QCOMPARE(FileBytes(file), kData[row]);
  const QString display_name = ui::DisplayNameText(kNames[row].toStdU16String());

  QList<QByteArray> expected = kData;
  for (const QByteArray& saved : {QByteArray("edited and longer"), QByteArray("2nd")}) {
    QSignalSpy finished(form1_.get(), &TForm1::ReplaceFinished);
    auto question = ReadMessageBox(QMessageBox::Yes);
    QVERIFY(Save(file, saved));
    QVERIFY(finished.wait(10000));
    QVERIFY(question->seen());
    QCOMPARE(question->title, kBoxTitle);
    QCOMPARE(question->icon, QMessageBox::Question);
    QCOMPARE(question->text, QStringLiteral("Обновить файл %1 в архиве?").arg(display_name));
    QCOMPARE(question->buttons, QMessageBox::Yes | QMessageBox::No);

    expected[row] = saved;
    bool well_formed = false;
    const std::vector<harness::Member> members = ReadArchiveFile(archive, &well_formed);
    QVERIFY(well_formed);
    QCOMPARE(FileBytes(archive), harness::ArchiveOf(kNames, expected));
    QCOMPARE(members.size(), std::size_t{3});
    QCOMPARE(members[static_cast<std::size_t>(row)].data, saved);
    QCOMPARE(form1_->StatusText(), QString::fromUtf16(ui::kUpdatedText));
    QCOMPARE(form1_->ListView1->currentIndex().row(), row);
    QCOMPARE(form1_->ListView1->model()->index(row, 1).data().toString(),
             QStringLiteral("%1 bytes").arg(saved.size()));
  }
  QVERIFY(!form1_->Busy());
  form2_.reset();
  form1_.reset();
  QCOMPARE(TemporaryFiles(), QStringList());
}

// No leaves the archive as it was; the next save is asked about again.
void SaveBackWindowTest::declined() {
  const QString archive = harness::MakeFile(QDir(dir_->path()), QStringLiteral("docs.MAF"),
                                            harness::ArchiveOf(kNames, kData));
  const QByteArray before = FileBytes(archive);
  QVERIFY(OpenArchive(archive));
  const QString file = OpenMember(1);
  QVERIFY(!file.isEmpty());
  QSignalSpy finished(form1_.get(), &TForm1::ReplaceFinished);
  for (const QByteArray& saved : {QByteArray("not wanted"), QByteArray("nor this")}) {
    auto question = ReadMessageBox(QMessageBox::No);
    QVERIFY(Save(file, saved));
    QTRY_VERIFY_WITH_TIMEOUT(question->seen(), 10000);
    QCOMPARE(question->text, QStringLiteral("Обновить файл b.txt в архиве?"));
    QTest::qWait(100);
    QVERIFY(!form1_->Busy());
    QCOMPARE(FileBytes(archive), before);
  }
  QCOMPARE(finished.count(), 0);
  // Declined, the file is not the user's work to keep.
  form2_.reset();
  form1_.reset();
  QCOMPARE(TemporaryFiles(), QStringList());
}

// A save made while a job runs is asked about once the job has ended.
void SaveBackWindowTest::savedDuringAJob() {
  // A member large enough that extracting it takes a while, stopped in the
  // middle by holding its progress up.
  QList<QByteArray> data = kData;
  data[2] = QByteArray(8 << 20, 'c');
  const QString archive = harness::MakeFile(QDir(dir_->path()), QStringLiteral("docs.MAF"),
                                            harness::ArchiveOf(kNames, data));
  QVERIFY(OpenArchive(archive));
  const QString file = OpenMember(0);
  QVERIFY(!file.isEmpty());

  QSignalSpy replaced(form1_.get(), &TForm1::ReplaceFinished);
  bool asked_while_busy = false;
  auto question = harness::WhenModal<QMessageBox>([&](QMessageBox* box) {
    asked_while_busy = form1_->Busy();
    box->button(QMessageBox::Yes)->click();
  });
  // Opening the large member is the job; the save comes while it runs.
  ui::ReportView* list = form1_->ListView1;
  list->setCurrentIndex(list->model()->index(2, 0));
  QSignalSpy extracted(form1_.get(), &TForm1::ExtractFinished);
  bool saved = false;
  ui::JobProgress::clock = [&] {
    if (!saved && form1_->Busy()) {
      saved = Save(file, "saved while busy");
      // Long enough for the watch to tell of it before the job ends.
      QTest::qWait(300);
    }
    return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
  };
  QVERIFY(harness::PressIn(form1_.get(), list, Qt::Key_Return));
  QVERIFY(extracted.count() == 1 || extracted.wait(10000));
  ui::JobProgress::clock = nullptr;
  QVERIFY(saved);
  QVERIFY(replaced.count() == 1 || replaced.wait(10000));
  QVERIFY(question->done);
  QVERIFY(!asked_while_busy);
  QList<QByteArray> expected = data;
  expected[0] = "saved while busy";
  QCOMPARE(FileBytes(archive), harness::ArchiveOf(kNames, expected));
}

void SaveBackWindowTest::refusedForAnotherArchive_data() {
  QTest::addColumn<bool>("other_opened");
  QTest::newRow("another archive opened") << true;
  QTest::newRow("archive changed by another program") << false;
}

// When the archive the member came from is no longer open, or no longer
// holds the member at its place, nothing is written: a box says so and
// names the edited file, which outlives the window.
void SaveBackWindowTest::refusedForAnotherArchive() {
  QFETCH(bool, other_opened);
  const QString archive = harness::MakeFile(QDir(dir_->path()), QStringLiteral("docs.MAF"),
                                            harness::ArchiveOf(kNames, kData));
  const QString other = harness::MakeFile(QDir(dir_->path()), QStringLiteral("other.MAF"),
                                          harness::ArchiveOf({"C:\\b.txt"}, {"other's"}));
  QVERIFY(OpenArchive(archive));
  const QString file = OpenMember(1);
  QVERIFY(!file.isEmpty());
  if (other_opened) {
    QVERIFY(OpenArchive(other));
  } else {
    // Another program removed the first member: b.txt is now at 0.
    QVERIFY(harness::MakeFile(QDir(dir_->path()), QStringLiteral("docs.MAF"),
                              harness::ArchiveOf(kNames.mid(1), kData.mid(1))) == archive);
  }
  const QByteArray archive_before = FileBytes(archive);
  const QByteArray other_before = FileBytes(other);

  // With the archive changed behind the window's back, the question still
  // comes, and the job finds the change.
  QSignalSpy finished(form1_.get(), &TForm1::ReplaceFinished);
  Boxes boxes({QMessageBox::Yes});
  QVERIFY(Save(file, "edited"));
  QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), other_opened ? 1 : 2, 10000);
  if (!other_opened) {
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QCOMPARE(boxes.seen().front().text, QStringLiteral("Обновить файл b.txt в архиве?"));
  }
  const Boxes::Seen& box = boxes.seen().back();
  QCOMPARE(box.title, kBoxTitle);
  QCOMPARE(box.icon, QMessageBox::Warning);
  QCOMPARE(box.text,
           other_opened
               ? QStringLiteral("Файл b.txt не обновлён в архиве: архив docs.MAF, из которого "
                                "он открыт, больше не открыт.")
               : QStringLiteral("Файл b.txt не обновлён в архиве: архив docs.MAF изменился, и "
                                "этого файла на прежнем месте в нём нет."));
  QCOMPARE(box.informative, QStringLiteral("Изменённый файл остался здесь: %1").arg(file));
  QCOMPARE(FileBytes(archive), archive_before);
  QCOMPARE(FileBytes(other), other_before);

  form2_.reset();
  form1_.reset();
  QCOMPARE(FileBytes(file), QByteArray("edited"));
  QCOMPARE(TemporaryFiles().size(), 1);
}

// A failure (an archive no one may write) shows in the failure box, which
// names the edited file; the archive stays as it was and the file outlives
// the window.
void SaveBackWindowTest::failureKeepsTheFile() {
  const QString archive = harness::MakeFile(QDir(dir_->path()), QStringLiteral("docs.MAF"),
                                            harness::ArchiveOf(kNames, kData));
  QVERIFY(OpenArchive(archive));
  const QString file = OpenMember(2);
  QVERIFY(!file.isEmpty());
  QVERIFY(QFile::setPermissions(archive, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  const QByteArray before = FileBytes(archive);

  QSignalSpy finished(form1_.get(), &TForm1::ReplaceFinished);
  Boxes boxes({QMessageBox::Yes});
  QVERIFY(Save(file, "my work"));
  QVERIFY(finished.wait(10000));
  QCOMPARE(boxes.seen().size(), 2);
  QCOMPARE(boxes.seen()[0].text, QStringLiteral("Обновить файл c.txt в архиве?"));
  const Boxes::Seen& box = boxes.seen()[1];
  QCOMPARE(box.title, kBoxTitle);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.text, QStringLiteral("Archive \"%1\" is read-only.").arg(archive));
  QCOMPARE(box.informative, QStringLiteral("Изменённый файл остался здесь: %1").arg(file));
  QCOMPARE(form1_->StatusText(), QString::fromUtf16(ui::kUpdateFailedText));
  QCOMPARE(FileBytes(archive), before);

  form2_.reset();
  form1_.reset();
  QCOMPARE(FileBytes(file), QByteArray("my work"));
  QCOMPARE(TemporaryFiles().size(), 1);
}

QUORVEL_WINDOW_TEST_MAIN(SaveBackWindowTest)
#include "save_back_window_test.moc"
