// Long work (packing, extracting, testing, editing) as jobs run on a thread
// of their own, for any front end. A job reports its progress, and the
// worker its end, through tasks that the front end's Post runs later on the
// window's thread, in the order they were posted: windows stay responsive
// and are only ever touched by their own thread. Reports are coalesced, so
// that a window never slows the work down by redrawing for every small
// file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace app {

// How a job ended: done, failed, or stopped because it was asked to.
struct JobEnd {
  std::exception_ptr failure;  // what it failed with; null unless it failed
  bool cancelled = false;
  bool done() const { return failure == nullptr && !cancelled; }
};

// Runs `task` on the window's thread, later, after the tasks posted before
// it (Qt: a queued invocation; Win32: a posted message). Called from the
// worker's thread.
using Post = std::function<void(std::function<void()> task)>;

class Job {
 public:
  // Reports sent while a job runs are at least this far apart. The first
  // report always goes out. Tests lower it to see every step.
  static std::chrono::milliseconds report_interval;

  virtual ~Job() = default;

  // Does the work; called on the worker's thread. Throws what the work
  // throws; maf::Cancelled when it was asked to stop.
  virtual void Run() = 0;

  // Asks the work to stop at its next report. Any thread.
  void Cancel() noexcept { cancelled_ = true; }
  bool cancelled() const noexcept { return cancelled_; }

  // Work done of work in all (in the job's own units) and the name of what
  // is in hand, empty when nothing is. Runs on the window's thread.
  std::function<void(std::int64_t done, std::int64_t total, const std::u16string& current)>
      on_progress;

 protected:
  // Called by Run as the work goes on: posts a progress report unless the
  // last is less than report_interval old; `current` is asked for its name
  // only when a report goes out. Returns false when the work is to stop.
  template <typename Name>
  bool Report(std::int64_t done, std::int64_t total, Name&& current) {
    if (cancelled_) return false;
    if (ReportDue()) SendProgress(done, total, current());
    return !cancelled_;
  }

  // True when a report is due: the first, or one report_interval after the
  // last. Counts the report as sent.
  bool ReportDue();

  // Runs `task` on the window's thread while the job still exists, in
  // order with the job's reports: for a job kind's own reports.
  void OnWindowThread(std::function<void()> task);

 private:
  friend class Worker;
  void SendProgress(std::int64_t done, std::int64_t total, std::u16string current);

  std::atomic<bool> cancelled_{false};
  bool reported_ = false;
  std::chrono::steady_clock::time_point last_report_;
  // Set by the worker: posts a task that runs only while the worker lives.
  std::function<void(std::function<void()>)> post_;
};

// Runs one job at a time on a thread of its own. Window's thread only.
class Worker {
 public:
  // Called on the window's thread once a job has ended and its thread is
  // gone, with the job (its results in place) and how it ended; the job is
  // deleted afterwards.
  using Finished = std::function<void(Job& job, const JobEnd& end)>;

  explicit Worker(Post post);
  // Asks a running job to stop and waits for it; its end is then not
  // reported, and no task of it runs any more.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // True from Start until just before `finished` runs.
  bool busy() const;
  // The job that runs, or null.
  Job* job() const;

  // Runs `job` on a new thread; false (and nothing done) while another job
  // runs.
  bool Start(std::unique_ptr<Job> job, Finished finished);

  // Asks the running job, if any, to stop.
  void Cancel();

 private:
  struct Running;
  Post post_;
  // What the posted tasks reach while the worker lives; they hold it only
  // weakly.
  std::shared_ptr<Running> running_;
};

}  // namespace app
