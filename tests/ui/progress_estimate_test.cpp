// The estimate of speed and time left from a job's reports, fed times and
// amounts as a job would report them.
#include "progress_estimate.h"

#include <QTest>
#include <chrono>

using std::chrono::milliseconds;
using ui::ProgressEstimate;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

class ProgressEstimateTest : public QObject {
  Q_OBJECT

 private slots:
  void speedText_data() {
    QTest::addColumn<double>("bytes_per_second");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0.0 << "0 Б/с";
    QTest::newRow("bytes") << 512.0 << "512 Б/с";
    QTest::newRow("kibibytes") << 1536.0 << "1,5 КБ/с";
    QTest::newRow("mebibytes") << 12.5 * kMiB << "12,5 МБ/с";
    QTest::newRow("a hundred and more, whole") << 150.0 * kMiB << "150 МБ/с";
    QTest::newRow("just under a unit") << 1023.0 << "1023 Б/с";
    QTest::newRow("gibibytes") << 3.0 * 1024 * kMiB << "3,0 ГБ/с";
    QTest::newRow("beyond the last unit") << 2048.0 * 1024 * kMiB << "2048 ГБ/с";
  }
  void speedText() {
    QFETCH(double, bytes_per_second);
    QFETCH(QString, text);
    QCOMPARE(ui::SpeedText(bytes_per_second), text);
  }

  void remainingText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64{0} << "осталось 0:00";
    QTest::newRow("seconds") << qint64{42} << "осталось 0:42";
    QTest::newRow("minutes") << qint64{125} << "осталось 2:05";
    QTest::newRow("hours") << qint64{3723} << "осталось 1:02:03";
  }
  void remainingText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(ui::RemainingText(std::chrono::seconds(seconds)), text);
  }

  // The percentage shows from the first report; speed and time left only
  // once a second of work has been seen.
  void nothingEstimatedInTheFirstSecond() {
    ProgressEstimate estimate;
    QCOMPARE(estimate.PercentText(), QStringLiteral("0%"));
    QCOMPARE(estimate.Summary(), QString());
    estimate.Feed(milliseconds(200), 1 * kMiB, 10 * kMiB);
    estimate.Feed(milliseconds(999), 3 * kMiB, 10 * kMiB);
    QCOMPARE(estimate.PercentText(), QStringLiteral("30%"));
    QVERIFY(!estimate.Estimated());
    QCOMPARE(estimate.SpeedText(), QString());
    QCOMPARE(estimate.RemainingText(), QString());
    QCOMPARE(estimate.Summary(), QString());

    estimate.Feed(milliseconds(1000), 4 * kMiB, 10 * kMiB);
    QVERIFY(estimate.Estimated());
    // 4 MiB in the first second; 6 MiB to go.
    QCOMPARE(estimate.Summary(), QStringLiteral("4,0 МБ/с, осталось 0:02"));
  }

  void steadyWork() {
    ProgressEstimate estimate;
    for (qint64 second = 1; second <= 5; ++second) {
      estimate.Feed(milliseconds(second * 1000), second * 2 * kMiB, 20 * kMiB);
    }
    QCOMPARE(estimate.PercentText(), QStringLiteral("50%"));
    QCOMPARE(estimate.SpeedText(), QStringLiteral("2,0 МБ/с"));
    QCOMPARE(estimate.RemainingText(), QStringLiteral("осталось 0:05"));
  }

  // A burst does not make the figures jump: a tenth of a second at ten
  // times the pace moves the speed by a little, as a three-second average
  // does (1 + (1 - e^(-0.1/3)) * 9 = 1.295 MiB/s).
  void burstIsSmoothed() {
    ProgressEstimate estimate;
    for (qint64 second = 1; second <= 10; ++second) {
      estimate.Feed(milliseconds(second * 1000), second * kMiB, 100 * kMiB);
    }
    QCOMPARE(estimate.SpeedText(), QStringLiteral("1,0 МБ/с"));
    estimate.Feed(milliseconds(10100), 11 * kMiB, 100 * kMiB);
    QCOMPARE(estimate.SpeedText(), QStringLiteral("1,3 МБ/с"));
    // 89 MiB at 1.295 MiB/s: 68.7 s, rounded up.
    QCOMPARE(estimate.RemainingText(), QStringLiteral("осталось 1:09"));
  }

  // Work counted in units of its own (an extraction weighs each member):
  // the time left follows the units, the speed the bytes.
  void unitsApartFromBytes() {
    ProgressEstimate estimate;
    estimate.Feed(milliseconds(1000), 100, 1000, 512);
    QCOMPARE(estimate.SpeedText(), QStringLiteral("512 Б/с"));
    QCOMPARE(estimate.RemainingText(), QStringLiteral("осталось 0:09"));
  }

  void doneHasNoTimeLeft() {
    ProgressEstimate estimate;
    estimate.Feed(milliseconds(2000), 10 * kMiB, 10 * kMiB);
    QCOMPARE(estimate.PercentText(), QStringLiteral("100%"));
    QCOMPARE(estimate.RemainingText(), QString());
    QCOMPARE(estimate.Summary(), QStringLiteral("5,0 МБ/с"));
  }

  void stalledWorkHasNoTimeLeft() {
    ProgressEstimate estimate;
    estimate.Feed(milliseconds(1500), 0, 10 * kMiB);
    QCOMPARE(estimate.Summary(), QStringLiteral("0 Б/с"));
  }

  void emptyWork() {
    ProgressEstimate estimate;
    estimate.Feed(milliseconds(1500), 0, 0);
    QCOMPARE(estimate.PercentText(), QStringLiteral("0%"));
    QCOMPARE(estimate.RemainingText(), QString());
  }

  void reportFromThePastIgnored() {
    ProgressEstimate estimate;
    estimate.Feed(milliseconds(2000), 4 * kMiB, 8 * kMiB);
    estimate.Feed(milliseconds(1500), 6 * kMiB, 8 * kMiB);
    QCOMPARE(estimate.PercentText(), QStringLiteral("50%"));
    QCOMPARE(estimate.Summary(), QStringLiteral("2,0 МБ/с, осталось 0:02"));
  }

  // JobProgress reads the time from its clock, counted from Start.
  void jobProgressCountsFromStart() {
    qint64 now = 50000;
    ui::JobProgress::clock = [&now] { return now; };
    ui::JobProgress progress;
    progress.Start();
    now += 500;
    QCOMPARE(progress.Update(kMiB, 10 * kMiB), QString());
    now += 1500;
    QCOMPARE(progress.Update(4 * kMiB, 10 * kMiB), QStringLiteral("2,0 МБ/с, осталось 0:03"));
    // Started again: a new piece of work, nothing known of it.
    progress.Start();
    QCOMPARE(progress.Update(kMiB, 2 * kMiB), QString());
    QCOMPARE(progress.estimate().PercentText(), QStringLiteral("50%"));
    ui::JobProgress::clock = nullptr;
  }
};

}  // namespace

QTEST_APPLESS_MAIN(ProgressEstimateTest)
#include "progress_estimate_test.moc"
