#include "worker.h"

#include <utility>

namespace ui {

Worker::~Worker() {
  if (!thread_.joinable()) return;
  cancelled_ = true;
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  shown_changed_.notify_all();
  // Reports and Done still queued for the context are dropped with it.
  thread_.join();
}

void Worker::Start(Job job, Done done) {
  busy_ = true;
  cancelled_ = false;
  thread_ = std::thread([this, job = std::move(job), done = std::move(done)] {
    std::exception_ptr failure;
    try {
      job(*this);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      if (abandoned_) return;
    }
    QMetaObject::invokeMethod(
        context_,
        [this, done, failure] {
          thread_.join();
          busy_ = false;
          done(failure);
        },
        Qt::QueuedConnection);
  });
}

bool Worker::Report(std::function<void()> update) {
  if (cancelled_) return false;
  std::unique_lock lock(mutex_);
  if (abandoned_) return false;
  const std::uint64_t ticket = ++posted_;
  QMetaObject::invokeMethod(
      context_,
      [this, update = std::move(update), ticket] {
        update();
        {
          std::lock_guard lock(mutex_);
          shown_ = ticket;
        }
        shown_changed_.notify_all();
      },
      Qt::QueuedConnection);
  shown_changed_.wait(lock, [&] { return shown_ >= ticket || abandoned_; });
  return !cancelled_ && !abandoned_;
}

}  // namespace ui
