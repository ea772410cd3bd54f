// The main window's editing conveniences, driven offscreen with the packer
// window joined as start-up joins them: progress that tells its speed and
// time left, files dropped from a file manager, and an opened member saved
// back into the archive.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"
#include "harness.h"
#include "maf/codepage.h"
#include "progress_estimate.h"
#include "qt_text.h"
#include "startup.h"
#include "status_panels.h"
#include "worker.h"

using harness::AnswerFileDialog;
using harness::FileBytes;
using harness::ReadArchiveFile;
using harness::ReadMessageBox;
using harness::Rows;
using unit1::TForm1;
using unit2::TForm2;

namespace {

QString ArchiveNameText() {
  return QString::fromStdU16String(maf::PathToUtf16(unit1::ArchiveName));
}

// "12,5 МБ/с, осталось 0:42" and the like.
const QRegularExpression kEstimate(
    QStringLiteral("^\\d+(,\\d)? (Б|КБ|МБ|ГБ)/с, осталось \\d+:\\d\\d(:\\d\\d)?$"));

// What the window showed at one moment of a job.
struct Seen {
  bool bar_text_visible;
  QString bar_text;
  QString bar_tip;
  QString message;
  QString message_tip;
};

}  // namespace

class MainWindowEditsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void progressTells_data();
  void progressTells();
  void packerProgressTells();
  void dropUse_data();
  void dropUse();
  void dropOffersAdding_data();
  void dropOffersAdding();
  void dropOnDamagedArchive();
  void dropOfNothingToPack();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString MakeFile(const QString& name, const QByteArray& bytes) const {
    return harness::MakeFile(QDir(dir_->path()), name, bytes);
  }
  bool OpenArchive(const QString& path);
  // An archive `name` of `count` members of three bytes each.
  QString ManyMembers(const QString& name, int count);
  // Lets time pass by `step` milliseconds each time a job's progress is
  // estimated, noting what the window showed just before.
  void StepClock(qint64 step, std::function<void()> each = {});

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::vector<Seen> seen_;
  qint64 now_ = 0;
};

void MainWindowEditsTest::init() {
  ui::Job::report_interval = std::chrono::milliseconds(0);
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  form1_ = std::make_unique<TForm1>();
  form2_ = std::make_unique<TForm2>(form1_.get());
  startup::ConnectWindows(*form1_, *form2_);
  form1_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
  seen_.clear();
  now_ = 0;
}

void MainWindowEditsTest::cleanup() {
  ui::JobProgress::clock = nullptr;
  harness::StopWatches();
  form2_.reset();
  form1_.reset();
  dir_.reset();
}

bool MainWindowEditsTest::OpenArchive(const QString& path) {
  auto answered = AnswerFileDialog(path);
  QTest::mouseClick(form1_->ToolButton4, Qt::LeftButton);
  return answered->done && ArchiveNameText() == path;
}

QString MainWindowEditsTest::ManyMembers(const QString& name, int count) {
  QStringList names;
  QList<QByteArray> data;
  for (int i = 0; i < count; ++i) {
    names << QStringLiteral("C:\\m%1").arg(i, 5, 10, QLatin1Char('0'));
    data << QByteArray(3, 'x');
  }
  return MakeFile(name, harness::ArchiveOf(names, data));
}

void MainWindowEditsTest::StepClock(qint64 step, std::function<void()> each) {
  ui::JobProgress::clock = [this, step, each] {
    TForm1& form = *form1_;
    seen_.push_back({form.ProgressBar1->isTextVisible(), form.ProgressBar1->text(),
                     form.ProgressBar1->toolTip(), form.StatusText(),
                     form.StatusPanels1->MessagePanel()->toolTip()});
    if (each) each();
    return now_ += step;
  };
}

void MainWindowEditsTest::progressTells_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<qint64>("step");     // milliseconds that pass for each report
  QTest::addColumn<int>("stop_after");  // reports, or 0 to let the job end
  // The first estimation that shows one: the start is the 0th, each report
  // one more; the reports within the first second show none.
  QTest::addColumn<int>("first_shown");
  // Many small members, stopped after a while.
  QTest::newRow("extracting") << "extract" << qint64{250} << 40 << 5;
  // A large member copied in steps.
  QTest::newRow("renaming") << "rename" << qint64{500} << 0 << 3;
}

// While a job runs, the bar shows its percentage; once a second of it has
// gone by, the message's tooltip and the bar's add the speed and the time
// left. They go when the job ends.
void MainWindowEditsTest::progressTells() {
  QFETCH(QString, command);
  QFETCH(qint64, step);
  QFETCH(int, stop_after);
  QFETCH(int, first_shown);
  const bool extract = command == QLatin1String("extract");
  QString archive;
  if (extract) {
    archive = ManyMembers(QStringLiteral("many.MAF"), 3000);
  } else {
    const qint32 size = 256 << 20;  // copied in steps of 32 MiB
    const qint32 start = 4 + 280;
    archive = MakeFile(QStringLiteral("large.MAF"),
                       harness::ArchiveBytes({{"C:\\large.bin", size, start}}, {}));
    QVERIFY(QFile::resize(archive, start + qint64{size}));  // sparse
  }
  QVERIFY(OpenArchive(archive));
  StepClock(step, [this, stop_after] {
    if (stop_after > 0 && seen_.size() == static_cast<std::size_t>(stop_after)) {
      form1_->ToolButton6Click();
    }
  });
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("dest")));
  auto box = ReadMessageBox();
  if (extract) {
    QSignalSpy finished(form1_.get(), &TForm1::ExtractFinished);
    form1_->ExtractTo(ui::TextPath(Path(QStringLiteral("dest"))));
    QVERIFY(finished.wait(20000));
  } else {
    QSignalSpy finished(form1_.get(), &TForm1::RenameFinished);
    form1_->RenameMember(0, QStringLiteral("renamed.bin"));
    QVERIFY(finished.wait(60000));
    QCOMPARE(form1_->StatusText(), QString::fromUtf16(unit1::kRenamedText));
  }
  QVERIFY(!box->seen());
  QVERIFY2(seen_.size() > static_cast<std::size_t>(first_shown + 1),
           qPrintable(QString::number(seen_.size())));

  // seen_[0] is the start, seen_[i] what report i-1 left showing (and, for
  // an extraction, the message report i has just set).
  bool message_tip_estimated = false;
  for (std::size_t i = 1; i < seen_.size(); ++i) {
    const Seen& at = seen_[i];
    QVERIFY(at.bar_text_visible);
    QVERIFY2(at.bar_text.contains(QRegularExpression(QStringLiteral("^\\d+%$"))),
             qPrintable(at.bar_text));
    if (i < static_cast<std::size_t>(first_shown)) {
      QCOMPARE(at.bar_tip, QString());
      QCOMPARE(at.message_tip, at.message);
    } else {
      QVERIFY2(kEstimate.match(at.bar_tip).hasMatch(), qPrintable(at.bar_tip));
      if (at.message_tip != at.message) {
        QCOMPARE(at.message_tip, at.message + u'\n' + at.bar_tip);
        message_tip_estimated = true;
      }
    }
  }
  // An extraction names each member in a message of its own, whose
  // estimate follows it.
  QVERIFY(message_tip_estimated || extract);
  if (extract) {
    // A few bytes every quarter second: minutes left.
    QVERIFY2(seen_[stop_after].bar_tip.contains(QStringLiteral(" Б/с, осталось ")),
             qPrintable(seen_[stop_after].bar_tip));
  }

  QVERIFY(!form1_->Busy());
  QVERIFY(!form1_->ProgressBar1->isTextVisible());
  QCOMPARE(form1_->ProgressBar1->toolTip(), QString());
  QCOMPARE(form1_->StatusPanels1->MessagePanel()->toolTip(), form1_->StatusText());
  QCOMPARE(form1_->ProgressBar1->size(), QSize(150, 15));
}

// The packer's progress dialog shows the same in its bar.
void MainWindowEditsTest::packerProgressTells() {
  QStringList files;
  for (int i = 0; i < 200; ++i) {
    files << MakeFile(QStringLiteral("f%1.txt").arg(i), QByteArray(1024, 'x'));
  }
  form2_->AddFiles(files);
  QStringList formats;
  ui::JobProgress::clock = [this, &formats] {
    if (auto* dialog = form2_->findChild<QProgressDialog*>()) {
      if (auto* bar = dialog->findChild<QProgressBar*>()) formats << bar->format();
    }
    return now_ += 250;
  };
  QSignalSpy finished(form2_.get(), &TForm2::PackFinished);
  auto answered = AnswerFileDialog(Path(QStringLiteral("packed")));
  form2_->BitBtn4Click();
  QVERIFY(answered->done);
  QVERIFY(finished.count() == 1 || finished.wait(20000));
  bool well_formed = false;
  QCOMPARE(ReadArchiveFile(Path(QStringLiteral("packed.MAF")), &well_formed).size(),
           std::size_t{200});
  QVERIFY(formats.size() > 10);
  // The start, then four reports within the first second.
  for (qsizetype i = 0; i < 5; ++i) QCOMPARE(formats[i], QStringLiteral("%p%"));
  const QRegularExpression with_estimate(
      QStringLiteral("^%p% — \\d+(,\\d)? (Б|КБ|МБ)/с, осталось \\d+:\\d\\d$"));
  for (qsizetype i = 6; i < formats.size() - 1; ++i) {
    QVERIFY2(with_estimate.match(formats[i]).hasMatch(), qPrintable(formats[i]));
  }
}

void MainWindowEditsTest::dropUse_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<bool>("open");
  QTest::addColumn<bool>("damaged");
  QTest::addColumn<int>("use");
  const QStringList archive{"/d/a.MAF"};
  const QStringList text{"/d/a.txt"};
  const QStringList two_archives{"/d/a.MAF", "/d/b.maf"};
  QTest::newRow("nothing") << QStringList{} << true << false << int(ui::DropUse::kNone);
  QTest::newRow("an archive, none open") << archive << false << false << int(ui::DropUse::kOpen);
  QTest::newRow("an archive, one open") << archive << true << false << int(ui::DropUse::kOpen);
  QTest::newRow("an archive, a damaged one open")
      << archive << true << true << int(ui::DropUse::kOpen);
  QTest::newRow("lower-case extension")
      << QStringList{"/d/a.maf"} << true << false << int(ui::DropUse::kOpen);
  QTest::newRow("a file, none open") << text << false << false << int(ui::DropUse::kPackNew);
  QTest::newRow("a file, one open") << text << true << false << int(ui::DropUse::kAdd);
  QTest::newRow("a file, a damaged one open")
      << text << true << true << int(ui::DropUse::kRefuseDamaged);
  QTest::newRow("two archives, one open")
      << two_archives << true << false << int(ui::DropUse::kAdd);
  QTest::newRow("two archives, none open")
      << two_archives << false << false << int(ui::DropUse::kPackNew);
  QTest::newRow("an archive and a file")
      << QStringList{"/d/a.MAF", "/d/a.txt"} << true << false << int(ui::DropUse::kAdd);
}

void MainWindowEditsTest::dropUse() {
  QFETCH(QStringList, files);
  QFETCH(bool, open);
  QFETCH(bool, damaged);
  QFETCH(int, use);
  QCOMPARE(int(ui::ChooseDropUse(files, open, damaged)), use);
}

void MainWindowEditsTest::dropOffersAdding_data() {
  QTest::addColumn<QStringList>("dragged");
  QTest::addColumn<bool>("open");  // whether photos.MAF is open
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("rows");  // the members afterwards
  QTest::newRow("files into the open archive")
      << QStringList{"c.txt", "d.txt"} << true << "Добавление файлов в архив photos.MAF"
      << QStringList{"a.txt|3 bytes", "b.txt|5 bytes", "c.txt|2 bytes", "d.txt|4 bytes"};
  QTest::newRow("two archives into the open archive")
      << QStringList{"x.MAF", "y.MAF"} << true << "Добавление файлов в архив photos.MAF"
      << QStringList{"a.txt|3 bytes", "b.txt|5 bytes", "x.MAF|4 bytes", "y.MAF|4 bytes"};
  QTest::newRow("a file, no archive open")
      << QStringList{"c.txt"} << false << "Добавление файлов в архив"
      << QStringList{"c.txt|2 bytes"};
}

// Files dropped on the window come up in the packer window's list, to be
// added to the open archive with its "Добавить" as "Добавить файлы в этот
// архив" does, or packed into a new archive when none is open.
void MainWindowEditsTest::dropOffersAdding() {
  QFETCH(QStringList, dragged);
  QFETCH(bool, open);
  QFETCH(QString, title);
  QFETCH(QStringList, rows);
  const QString archive =
      MakeFile(QStringLiteral("photos.MAF"),
               harness::ArchiveOf({QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\b.txt")},
                                  {"abc", "defgh"}));
  MakeFile(QStringLiteral("c.txt"), "cc");
  MakeFile(QStringLiteral("d.txt"), "dddd");
  MakeFile(QStringLiteral("x.MAF"), QByteArray(4, '\0'));
  MakeFile(QStringLiteral("y.MAF"), QByteArray(4, '\0'));
  if (open) QVERIFY(OpenArchive(archive));

  QString shown_title;
  QStringList listed;
  auto packer = harness::WhenModal<TForm2>([&](TForm2* form) {
    shown_title = form->windowTitle();
    listed = Rows(form->ListView1);
    if (!open) {
      form->done(QDialog::Rejected);
      return;
    }
    QSignalSpy finished(form, &TForm2::PackFinished);
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(10000));
  });
  auto box = ReadMessageBox();
  const auto data = harness::DragData(dragged, QDir(dir_->path()));
  QVERIFY(harness::DragAndDrop(form1_.get(), *data));
  QTRY_VERIFY(packer->done);
  QCOMPARE(shown_title, title);
  QCOMPARE(listed.size(), dragged.size());
  for (qsizetype i = 0; i < dragged.size(); ++i) {
    QVERIFY2(listed[i].startsWith(dragged[i] + u'|'), qPrintable(listed[i]));
  }
  QVERIFY(!box->seen());
  if (open) {
    QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder), rows);
    QCOMPARE(ArchiveNameText(), archive);
    bool well_formed = false;
    const std::vector<harness::Member> members = ReadArchiveFile(archive, &well_formed);
    QVERIFY(well_formed);
    QCOMPARE(members.size(), std::size_t(rows.size()));
    QCOMPARE(members.back().data, FileBytes(Path(dragged.back())));
  } else {
    // Nothing packed: the list waits in the packer window for a name.
    QCOMPARE(ArchiveNameText(), QString());
    QCOMPARE(form2_->RowCount(), 1);
    QCOMPARE(form2_->PathList().front(), ui::TextPath(Path(QStringLiteral("c.txt"))));
  }
}

// A damaged archive is not changed: the drop is refused in words.
void MainWindowEditsTest::dropOnDamagedArchive() {
  // The second record's data lies beyond the end.
  const QString archive =
      MakeFile(QStringLiteral("damaged.MAF"),
               harness::ArchiveBytes(
                   {{"C:\\a.txt", 3, 4 + 2 * 280}, {"C:\\b.txt", 500, 4 + 2 * 280 + 3}}, "abc"));
  const QByteArray before = FileBytes(archive);
  auto damage = ReadMessageBox();
  QVERIFY(OpenArchive(archive));
  QTRY_VERIFY(damage->seen());
  QVERIFY(form1_->Model()->Damaged());
  MakeFile(QStringLiteral("c.txt"), "cc");

  auto packer = harness::WhenModal<TForm2>([](TForm2* form) { form->done(QDialog::Rejected); });
  auto box = ReadMessageBox();
  const auto data = harness::DragData({QStringLiteral("c.txt")}, QDir(dir_->path()));
  QVERIFY(harness::DragAndDrop(form1_.get(), *data));
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->text, QStringLiteral("Архив damaged.MAF повреждён: добавить в него файлы нельзя."));
  QCOMPARE(box->icon, QMessageBox::Warning);
  QVERIFY(!packer->done);
  packer->active = false;
  QCOMPARE(FileBytes(archive), before);
  QCOMPARE(ArchiveNameText(), archive);
}

// A drop of which nothing can be packed (a folder) says why and offers no
// empty list.
void MainWindowEditsTest::dropOfNothingToPack() {
  QVERIFY(OpenArchive(
      MakeFile(QStringLiteral("one.MAF"), harness::ArchiveOf({QStringLiteral("C:\\a")}, {"a"}))));
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder")));
  auto packer = harness::WhenModal<TForm2>([](TForm2* form) { form->done(QDialog::Rejected); });
  auto box = ReadMessageBox();
  const auto data = harness::DragData({QStringLiteral("folder")}, QDir(dir_->path()));
  QVERIFY(harness::DragAndDrop(form1_.get(), *data));
  QTRY_VERIFY(box->seen());
  QCOMPARE(box->icon, QMessageBox::Critical);
  QVERIFY(!packer->done);
  packer->active = false;
  QCOMPARE(form2_->RowCount(), 0);
  QCOMPARE(harness::Rows(form1_->ListView1, ui::ArchiveModel::kFolder),
           QStringList{QStringLiteral("a|1 bytes")});
}

QUORVEL_WINDOW_TEST_MAIN(MainWindowEditsTest)
#include "main_window_edits_test.moc"
