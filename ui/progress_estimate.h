// How fast long work goes and how long it still takes, estimated from its
// reports of work done, for the progress bars' texts and tooltips.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace ui {

// Fed the reports of one piece of work, each with the time since the work
// began: gives its percentage at once and, once enough has been seen, its
// speed and the time left. The speed is smoothed (an exponential average
// over a few seconds), so that neither text jumps with every report.
class ProgressEstimate {
 public:
  // Nothing is estimated from less than this much of the work's time: the
  // start of work (opening files, a cold disk) says little of its pace.
  static constexpr std::chrono::milliseconds kFirstEstimate{1000};
  // The time over which the speed is averaged.
  static constexpr std::chrono::milliseconds kSmoothing{3000};

  // `done` of `total` in the work's own units; `bytes`, the bytes handled
  // so far, for the speed, when the units are not bytes (-1: they are).
  // Reports that go back in time are ignored.
  void Feed(std::chrono::milliseconds elapsed, qint64 done, qint64 total, qint64 bytes = -1);

  // 0 to 100, rounded down; 0 before any report or when the total is 0.
  int Percent() const;
  // "42%".
  QString PercentText() const;
  // "12,5 МБ/с"; empty until estimated.
  QString SpeedText() const;
  // "осталось 0:42"; empty until estimated, and once the work is done.
  QString RemainingText() const;
  // The speed and the time left, "12,5 МБ/с, осталось 0:42", as far as
  // they are known; empty until estimated.
  QString Summary() const;
  bool Estimated() const { return estimated_; }

 private:
  bool fed_ = false;
  bool estimated_ = false;
  qint64 last_ms_ = 0;
  qint64 last_done_ = 0;
  qint64 last_bytes_ = 0;
  qint64 done_ = 0;
  qint64 total_ = 0;
  double units_per_ms_ = 0;  // smoothed
  double bytes_per_ms_ = 0;  // smoothed
};

// "12,5 МБ/с" for `bytes_per_second`: binary multiples, one decimal below
// 100 in the unit shown, a decimal comma.
QString SpeedText(double bytes_per_second);
// "осталось 0:42", "осталось 1:02:03": minutes and seconds, hours when
// there are any; seconds rounded up.
QString RemainingText(std::chrono::seconds left);

// A ProgressEstimate that keeps the time itself: Start when the work
// starts, then Update with each report.
class JobProgress {
 public:
  // What the time since Start is read from, in milliseconds; null (the
  // default): a QElapsedTimer. Tests set it to let time pass as they want.
  static std::function<qint64()> clock;

  void Start();
  // Feeds the report in and returns the estimate's Summary.
  QString Update(qint64 done, qint64 total, qint64 bytes = -1);
  const ProgressEstimate& estimate() const { return estimate_; }

 private:
  qint64 Now() const;

  QElapsedTimer timer_;
  qint64 start_ms_ = 0;
  ProgressEstimate estimate_;
};

}  // namespace ui
