// Long work (packing, extracting) on a thread of its own, so that the window
// stays responsive, with its reports and its end brought back to the GUI
// thread.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ui {

class Worker {
 public:
  using Job = std::function<void(Worker& worker)>;
  using Done = std::function<void(std::exception_ptr failure)>;

  // Reports and the end run on the thread of `context`, and only while it
  // lives.
  explicit Worker(QObject* context) : context_(context) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Asks running work to stop and waits for it; its Done is then not called.
  ~Worker();

  // True from Start until Done has been called. GUI thread only.
  bool busy() const { return busy_; }

  // Runs `job` on a new thread; then `done` on the GUI thread with what the
  // job threw (null when it ended normally). One piece of work at a time.
  void Start(Job job, Done done);

  // Asks the work to stop: Report returns false from now on.
  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // Called by the job: runs `update` on the GUI thread and waits until it
  // has run, so the window shows every step and a cancel given in answer to
  // a step is seen before the next one. Returns false when the work is to
  // stop.
  bool Report(std::function<void()> update);

 private:
  QObject* const context_;
  std::thread thread_;
  bool busy_ = false;
  std::atomic<bool> cancelled_{false};

  std::mutex mutex_;
  std::condition_variable shown_changed_;
  std::uint64_t posted_ = 0;  // reports handed to the GUI thread
  std::uint64_t shown_ = 0;   // reports that have run there
  bool abandoned_ = false;    // the owner is going away
};

}  // namespace ui
