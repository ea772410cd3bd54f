/*
 * Turns reports of work done into a percentage at once and, from the first second on, into a speed
 * and a time left, kept as smoothed rates per millisecond in work units and in bytes. The first
 * estimate is the plain average over the whole time so far; each later report blends in the rate
 * since the report before, with a weight that grows with the gap between them. The text functions
 * format these figures. JobProgress supplies the elapsed time, from its QElapsedTimer or from the
 * shared `clock` measured from Start.
 */
#include "progress_estimate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "translation.h"

namespace ui {

// Shared by every JobProgress; empty unless set.
std::function<qint64()> JobProgress::clock;

void ProgressEstimate::Feed(std::chrono::milliseconds elapsed, qint64 done, qint64 total,
                            qint64 bytes) {
  const qint64 now = elapsed.count();
  if (bytes < 0) bytes = done;
  // A report older than the last one is dropped whole, done and total included, so the percentage
  // never goes back with it.
  if (fed_ && now < last_ms_) return;
  done_ = done;
  total_ = total;
  // Until the first second only the percentage moves; the last_ fields stay 0, so the first
  // estimate divides the whole work done so far by the whole time.
  if (now < kFirstEstimate.count()) {
    // Too early to tell: the averages start from what the first second
    // shows as a whole.
    fed_ = true;
    return;
  }
  if (!estimated_) {
    units_per_ms_ = static_cast<double>(done) / static_cast<double>(now);
    bytes_per_ms_ = static_cast<double>(bytes) / static_cast<double>(now);
    estimated_ = true;
  } else if (now > last_ms_) {
    const double span = static_cast<double>(now - last_ms_);
    // A gap of 3000 ms weighs the new rate at 1 - e^-1, about 0.63; a gap of 300 ms at about
    // 0.095. A report at the same time as the last one leaves the rates alone.
    const double weight = 1.0 - std::exp(-span / static_cast<double>(kSmoothing.count()));
    units_per_ms_ += weight * (static_cast<double>(done - last_done_) / span - units_per_ms_);
    bytes_per_ms_ += weight * (static_cast<double>(bytes - last_bytes_) / span - bytes_per_ms_);
  }
  fed_ = true;
  last_ms_ = now;
  last_done_ = done;
  last_bytes_ = bytes;
}

int ProgressEstimate::Percent() const {
  if (total_ <= 0 || done_ <= 0) return 0;
  if (done_ >= total_) return 100;
  // Rounded down by integer division: 1 of 3 gives 33.
  return static_cast<int>(done_ * 100 / total_);
}

QString ProgressEstimate::PercentText() const { return QString::number(Percent()) + u'%'; }

QString ProgressEstimate::SpeedText() const {
  if (!estimated_) return {};
  return ui::SpeedText(bytes_per_ms_ * 1000.0);
}

QString ProgressEstimate::RemainingText() const {
  if (!estimated_ || done_ >= total_ || units_per_ms_ <= 0) return {};
  // Example: 500 units left at 2 units per ms is 250 ms, which the rounding up below shows as one
  // second.
  const double left_ms = static_cast<double>(total_ - done_) / units_per_ms_;
  // Beyond any sensible wait (a stalled disk): no figure at all.
  constexpr double kLongest = 100.0 * 3600 * 1000;
  if (left_ms > kLongest) return {};
  return ui::RemainingText(std::chrono::seconds(static_cast<qint64>(std::ceil(left_ms / 1000.0))));
}

QString ProgressEstimate::Summary() const {
  QStringList parts;
  for (const QString& part : {SpeedText(), RemainingText()}) {
    if (!part.isEmpty()) parts << part;
  }
  return parts.join(QStringLiteral(", "));
}

QString SpeedText(double bytes_per_second) {
  static constexpr const char16_t* kUnits[] = {u"Б/с", u"КБ/с", u"МБ/с", u"ГБ/с"};
  double value = std::max(bytes_per_second, 0.0);
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  // Numbers are written as in the windows' language: "1,5" in Russian.
  const QLocale locale(QCoreApplication::translate("ui", "ru_RU", "the locale of numbers"));
  // Whole bytes, and whole numbers from 100 on, need no decimal.
  const int decimals = unit == 0 || value >= 99.95 ? 0 : 1;
  QString number = locale.toString(value, 'f', decimals);
  number.remove(locale.groupSeparator());
  return number + u' ' + Translated("ui", kUnits[unit]);
}

QString RemainingText(std::chrono::seconds left) {
  const qint64 all = std::max<qint64>(left.count(), 0);
  const qint64 hours = all / 3600;
  const qint64 minutes = all / 60 % 60;
  const qint64 seconds = all % 60;
  QString text = hours > 0
                     ? QStringLiteral("%1:%2:%3")
                           .arg(hours)
                           .arg(minutes, 2, 10, QLatin1Char('0'))
                           .arg(seconds, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
  return QCoreApplication::translate("ui", "осталось ") + text;
}

void JobProgress::Start() {
  timer_.start();
  estimate_ = ProgressEstimate();
  // With `clock` set, the time at Start is kept so Now can subtract it.
  start_ms_ = clock ? clock() : 0;
}

qint64 JobProgress::Now() const {
  if (clock) return clock() - start_ms_;
  // Before Start, with no clock, the timer is not valid and the elapsed time is 0.
  return timer_.isValid() ? timer_.elapsed() : 0;
}

QString JobProgress::Update(qint64 done, qint64 total, qint64 bytes) {
  estimate_.Feed(std::chrono::milliseconds(Now()), done, total, bytes);
  return estimate_.Summary();
}

}  // namespace ui
