// Long work (packing, extracting, testing) as the jobs of app/, run on its
// worker, seen by the windows through signals. A job takes its parameters
// when it is made; its progress, what it brought and how it ended reach the
// windows on their own thread. A job of a kind that has a finished signal
// of its own sends it once the worker is idle again, carrying how the job
// ended and what it brought.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>

#include "app/worker.h"

namespace ui {

using JobEnd = app::JobEnd;

// An app::Job seen through signals, all sent on the windows' thread.
class Job : public QObject {
  Q_OBJECT

 public:
  // Reports sent while a job runs are at least this far apart (the app
  // jobs' interval), so that a window never slows the work down by
  // redrawing for every small file. Tests lower it to see every step.
  static inline std::chrono::milliseconds& report_interval = app::Job::report_interval;

 signals:
  // Work done of work in all (in the job's own units) and the name of the
  // file in hand.
  void Progress(qint64 done, qint64 total, const QString& current);
  // The work failed with `failure`; not sent when it was cancelled.
  void Failed(std::exception_ptr failure);
  // The work stopped because it was asked to.
  void Cancelled();
  // Sent last of these, whatever the end, after the job's result or
  // failure, once the worker is idle again.
  void Ended();

 protected:
  // `work` does the job; its progress is sent as Progress.
  explicit Job(std::unique_ptr<app::Job> work);

  // The work, while it exists: until the end's signals have been sent.
  app::Job* work() const { return work_; }

  // Called once the job is done, before Ended: a job kind sends what Run
  // brought here. Nothing by default.
  virtual void Brought();
  // Called after Ended: a job kind sends its finished signal here, with
  // `end` and what the work brought. Nothing by default.
  virtual void Finish(const JobEnd& end);

 private:
  friend class Worker;
  // The signals of the end, in order.
  void End(const JobEnd& end);

  std::unique_ptr<app::Job> owned_;  // until the worker takes it
  app::Job* work_;
};

// Runs one job at a time on a thread of its own (app::Worker), its reports
// queued onto the windows' thread.
class Worker : public QObject {
  Q_OBJECT

 public:
  explicit Worker(QObject* parent = nullptr);
  // Asks a running job to stop and waits for it; its end is then not
  // reported.
  ~Worker() override;

  // True from Start until the job's end is sent. GUI thread only.
  bool busy() const { return worker_.busy(); }
  // The job that runs, or null.
  Job* job() const { return job_.get(); }

  // Runs `job`, whose signals the caller has connected, on a new thread.
  // Does nothing while another job runs. When it has ended and the thread
  // is gone, busy() is false, the job's end is sent (Failed or Cancelled,
  // Ended, then its finished signal), and then Finished.
  void Start(std::unique_ptr<Job> job);

  // Asks the running job, if any, to stop.
  void Cancel() { worker_.Cancel(); }

 signals:
  // The job has ended and its own signals, its finished signal last, have
  // been delivered; busy() is false again.
  void Finished();

 private:
  std::unique_ptr<Job> job_;
  // Declared last, so that it goes first: a job's thread is gone before
  // the job.
  app::Worker worker_;
};

}  // namespace ui

Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(ui::JobEnd)
