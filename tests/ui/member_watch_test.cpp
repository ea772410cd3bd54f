// The watch on files opened from an archive: saves in place and by rename
// are told of once each, once settled; other files and forgotten ones are
// not.
#include "member_watch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// How long a test waits for a save that should not be told of.
constexpr int kQuietMs = 400;

class MemberWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ui::MemberWatch::settle_time = std::chrono::milliseconds(50);
    QVERIFY(dir_.isValid());
    file_ = dir_.filePath(QStringLiteral("notes.txt"));
    QVERIFY(Write(file_, "first"));
  }

  void saveInPlace_data() {
    QTest::addColumn<bool>("by_rename");
    QTest::newRow("written in place") << false;
    QTest::newRow("renamed over it") << true;
  }
  // Each save is told of once, a later one again.
  void saveInPlace() {
    QFETCH(bool, by_rename);
    ui::MemberWatch watch;
    watch.Watch(file_);
    QSignalSpy saved(&watch, &ui::MemberWatch::Saved);
    for (const QByteArray& text : {QByteArray("second save"), QByteArray("third")}) {
      if (by_rename) {
        const QString temporary = dir_.filePath(QStringLiteral(".notes.txt.new"));
        QVERIFY(Write(temporary, text));
        QVERIFY(::rename(QFile::encodeName(temporary), QFile::encodeName(file_)) == 0);
      } else {
        QVERIFY(Write(file_, text));
      }
      QVERIFY(saved.wait(5000));
      QCOMPARE(saved.takeFirst().at(0).toString(), file_);
      QVERIFY(!saved.wait(kQuietMs));
    }
  }

  void otherFileIgnored() {
    ui::MemberWatch watch;
    watch.Watch(file_);
    QSignalSpy saved(&watch, &ui::MemberWatch::Saved);
    QVERIFY(Write(dir_.filePath(QStringLiteral("other.txt")), "x"));
    QVERIFY(!saved.wait(kQuietMs));
  }

  void forgottenIgnored() {
    ui::MemberWatch watch;
    watch.Watch(file_);
    watch.Forget(file_);
    QVERIFY(watch.Files().isEmpty());
    QSignalSpy saved(&watch, &ui::MemberWatch::Saved);
    QVERIFY(Write(file_, "changed"));
    QVERIFY(!saved.wait(kQuietMs));
  }

  // A change accepted as it is (while an earlier save was being asked
  // about) is not told of again.
  void acceptedNotToldAgain() {
    ui::MemberWatch watch;
    watch.Watch(file_);
    QSignalSpy saved(&watch, &ui::MemberWatch::Saved);
    QVERIFY(Write(file_, "changed, longer"));
    watch.Accept(file_);
    QVERIFY(!saved.wait(kQuietMs));
  }

  void cleanup() { QFile::remove(dir_.filePath(QStringLiteral("other.txt"))); }

 private:
  QTemporaryDir dir_;
  QString file_;
};

}  // namespace

QTEST_GUILESS_MAIN(MemberWatchTest)
#include "member_watch_test.moc"
