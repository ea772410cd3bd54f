// Long work (packing, extracting, testing) as job objects run on a thread of
// their own, so that the windows stay responsive. A job takes its parameters
// when it is made and reports progress, its result or its failure through
// signals, which reach the windows on their own thread. A job of a kind
// that has a finished signal of its own sends it once the worker is idle
// again, carrying how the job ended and what it brought.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace ui {

// How a job ended: done, failed, or stopped because it was asked to.
struct JobEnd {
  std::exception_ptr failure;  // what it failed with; null unless it failed
  bool cancelled = false;
  bool done() const { return failure == nullptr && !cancelled; }
};

class Job : public QObject {
  Q_OBJECT

 public:
  // Reports sent while a job runs are at least this far apart, so that a
  // window never slows the work down by redrawing for every small file.
  // The first report always goes out. Tests lower it to see every step.
  static std::chrono::milliseconds report_interval;

  // Does the work; called on the worker's thread. Throws what the work
  // throws; maf::Cancelled when it was asked to stop.
  virtual void Run() = 0;

  // Asks the work to stop at its next report. Any thread.
  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 signals:
  // Work done of work in all (in the job's own units) and the name of the
  // file in hand.
  void Progress(qint64 done, qint64 total, const QString& current);
  // The work failed with `failure`; not sent when it was cancelled.
  void Failed(std::exception_ptr failure);
  // The work stopped because it was asked to.
  void Cancelled();
  // Sent last, whatever the end, after the job's result or failure.
  void Ended();

 protected:
  // Called by Run as the work goes on. Sends Progress unless the last report
  // is less than report_interval old; `current` is asked for its name only
  // when a report goes out. Returns false when the work is to stop.
  template <typename Name>
  bool Report(qint64 done, qint64 total, Name&& current) {
    if (cancelled_) return false;
    if (ReportDue()) emit Progress(done, total, current());
    return !cancelled_;
  }

  // True when a report is due: the first, or one report_interval after the
  // last. Counts the report as sent.
  bool ReportDue();

  // Called on the windows' thread once the job has ended and the worker is
  // idle again: a job kind sends its finished signal here, with `end` and
  // what Run brought. Nothing by default.
  virtual void Finish(const JobEnd& end);

 private:
  friend class Worker;
  // Run, then the signals of its end.
  void Execute();

  std::atomic<bool> cancelled_{false};
  JobEnd end_;  // written by Execute, read once the thread is joined
  bool reported_ = false;
  std::chrono::steady_clock::time_point last_report_;
};

// Runs one job at a time on a thread of its own.
class Worker : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Asks a running job to stop and waits for it; its end is then not
  // reported.
  ~Worker() override;

  // True from Start until Finished. GUI thread only.
  bool busy() const { return job_ != nullptr; }
  // The job that runs, or null.
  Job* job() const { return job_.get(); }

  // Runs `job`, whose signals the caller has connected, on a new thread.
  // Does nothing while another job runs. When it has ended, its own signals
  // delivered and the thread gone, busy() is false, the job's finished
  // signal is sent (Job::Finish), and then Finished.
  void Start(std::unique_ptr<Job> job);

  // Asks the running job, if any, to stop.
  void Cancel();

 signals:
  // The job has ended and its own signals, its finished signal last, have
  // been delivered; busy() is false again.
  void Finished();

 private:
  std::unique_ptr<Job> job_;
  std::thread thread_;
};

}  // namespace ui

Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(ui::JobEnd)
