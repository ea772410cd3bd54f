// The file manager's actions: extracting archives beside themselves or into
// a folder each, and packing files into a new archive, with a progress
// window alone; run as the program runs them, then the files on disk and
// the boxes shown are checked.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "desktop_actions.h"
#include "harness.h"

using harness::FileBytes;
using harness::Listing;
using harness::MakeFile;
using harness::ReadMessageBox;
using ui::DesktopAction;

namespace {

class DesktopActionsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // An archive `name` in the test's folder of members "a.txt" and
  // "sub/b.txt" under C:\data, holding "alpha" and "beta".
  QString Archive(const QString& name) {
    return MakeFile(QDir(dir_.path()), name,
                    harness::ArchiveOf(
                        {QStringLiteral("C:\\data\\a.txt"), QStringLiteral("C:\\data\\sub\\b.txt")},
                        {"alpha", "beta"}));
  }

 private slots:
  void init() {
    for (const QString& entry :
         QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      QFileInfo(Path(entry)).isDir() ? QDir(Path(entry)).removeRecursively()
                                     : QFile::remove(Path(entry));
    }
  }
  void cleanup() { harness::StopWatches(); }

  void parsesTheOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("files");
    const QString program = QStringLiteral("quorvel");
    QTest::newRow("none") << QStringList{program} << int(DesktopAction::kNone) << QStringList{};
    QTest::newRow("an archive to open") << QStringList{program, QStringLiteral("a.MAF")}
                                        << int(DesktopAction::kNone) << QStringList{};
    QTest::newRow("extract here") << QStringList{program, QStringLiteral("--extract-here"),
                                                 QStringLiteral("a.MAF"), QStringLiteral("b.MAF")}
                                  << int(DesktopAction::kExtractHere)
                                  << QStringList{QStringLiteral("a.MAF"), QStringLiteral("b.MAF")};
    QTest::newRow("extract to folder")
        << QStringList{program, QStringLiteral("--extract-to-folder"), QStringLiteral("a.MAF")}
        << int(DesktopAction::kExtractToFolder) << QStringList{QStringLiteral("a.MAF")};
    QTest::newRow("pack") << QStringList{program, QStringLiteral("--pack"), QStringLiteral("x")}
                          << int(DesktopAction::kPack) << QStringList{QStringLiteral("x")};
  }
  void parsesTheOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QStringList, files);
    const DesktopAction action = ui::ParseDesktopAction(arguments);
    QCOMPARE(int(action.kind), kind);
    QCOMPARE(action.files, files);
  }

  // Each archive goes beside itself, or into a folder named after it
  // ("b (2)" when "b" is taken); nothing is overwritten.
  void extractsEachArchive() {
    const QString a = Archive(QStringLiteral("a.MAF"));
    const QString b = Archive(QStringLiteral("b.MAF"));
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("b")));
    MakeFile(QDir(dir_.path()), QStringLiteral("a.txt"), "mine");

    QCOMPARE(ui::RunDesktopAction({DesktopAction::kExtractToFolder, {a, b}}), 0);
    QCOMPARE(FileBytes(Path(QStringLiteral("a/a.txt"))), QByteArray("alpha"));
    QCOMPARE(FileBytes(Path(QStringLiteral("a/b.txt"))), QByteArray("beta"));
    QCOMPARE(Listing(Path(QStringLiteral("b"))), QStringList{});
    QCOMPARE(FileBytes(Path(QStringLiteral("b (2)/b.txt"))), QByteArray("beta"));

    QCOMPARE(ui::RunDesktopAction({DesktopAction::kExtractHere, {a}}), 0);
    QCOMPARE(FileBytes(Path(QStringLiteral("a.txt"))), QByteArray("mine"));
    QCOMPARE(FileBytes(Path(QStringLiteral("a (2).txt"))), QByteArray("alpha"));
    QCOMPARE(FileBytes(Path(QStringLiteral("b.txt"))), QByteArray("beta"));
  }

  // A file that is no archive is named in a box; the work ends there, with
  // nothing written for it or after it.
  void aFailureIsShownAndEndsTheWork() {
    const QString bad = MakeFile(QDir(dir_.path()), QStringLiteral("bad.MAF"), "\x05");
    const QString good = Archive(QStringLiteral("good.MAF"));
    const auto box = ReadMessageBox();
    QCOMPARE(ui::RunDesktopAction({DesktopAction::kExtractToFolder, {bad, good}}), 1);
    QVERIFY(box->seen());
    QVERIFY2(box->text.contains(QStringLiteral("bad.MAF")), qPrintable(box->text));
    QCOMPARE(Listing(dir_.path()),
             (QStringList{QStringLiteral("bad.MAF"), QStringLiteral("good.MAF")}));
  }

  // Packing names the archive after the one file or the folder of several,
  // numbered when taken; a folder stands for the files below it.
  void packsIntoANewArchive() {
    QDir dir(dir_.path());
    QVERIFY(dir.mkpath(QStringLiteral("in/docs/deep")));
    const QString one = MakeFile(dir, QStringLiteral("in/one.txt"), "1");
    MakeFile(dir, QStringLiteral("in/docs/z.txt"), "z");
    MakeFile(dir, QStringLiteral("in/docs/deep/a.txt"), "a");
    MakeFile(dir, QStringLiteral("in/in.MAF"), "taken");

    QCOMPARE(ui::RunDesktopAction({DesktopAction::kPack, {one}}), 0);
    bool well_formed = false;
    auto members = harness::ReadArchiveFile(Path(QStringLiteral("in/one.MAF")), &well_formed);
    QVERIFY(well_formed);
    QCOMPARE(members.size(), std::size_t{1});
    QCOMPARE(members[0].data, QByteArray("1"));

    QCOMPARE(ui::RunDesktopAction({DesktopAction::kPack, {one, Path(QStringLiteral("in/docs"))}}),
             0);
    QCOMPARE(FileBytes(Path(QStringLiteral("in/in.MAF"))), QByteArray("taken"));
    members = harness::ReadArchiveFile(Path(QStringLiteral("in/in (2).MAF")), &well_formed);
    QVERIFY(well_formed);
    QCOMPARE(members.size(), std::size_t{3});
    QVERIFY(members[0].name.endsWith(QStringLiteral("one.txt")));
    QVERIFY(members[1].name.endsWith(QStringLiteral("deep/a.txt")));
    QVERIFY(members[2].name.endsWith(QStringLiteral("docs/z.txt")));
  }
};

}  // namespace

QUORVEL_WINDOW_TEST_MAIN(DesktopActionsTest)
#include "desktop_window_test.moc"
