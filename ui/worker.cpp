/*
 * Wraps app::Job and app::Worker so that a job's progress and end reach the windows as Qt signals.
 * Job keeps its app::Job until Start hands it to the worker, then sees it only through work_.
 * Worker posts the app worker's tasks to its own thread. The end callback takes the Job, sends its
 * end signals and schedules its deletion.
 */
#include "worker.h"

#include <QMetaObject>
#include <functional>
#include <utility>

#include "qt_text.h"

namespace ui {

Job::Job(std::unique_ptr<app::Job> work) : owned_(std::move(work)), work_(owned_.get()) {
  // Progress strings are converted to QString here; the lambda captures this, so it must not
  // outlive the Job.
  work_->on_progress = [this](std::int64_t done, std::int64_t total,
                              const std::u16string& current) {
    emit Progress(done, total, ToQString(current));
  };
}

void Job::Brought() {}

void Job::Finish(const JobEnd&) {}

void Job::End(const JobEnd& end) {
  // done() is checked first, so a completed job never reports Cancelled or Failed.
  if (end.done()) {
    Brought();
  } else if (end.cancelled) {
    emit Cancelled();
  } else {
    emit Failed(end.failure);
  }
  emit Ended();
  Finish(end);
}

Worker::Worker(QObject* parent)
    : QObject(parent), worker_([this](std::function<void()> task) {
        // Dropped with this object when it goes first.
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
      }) {}

Worker::~Worker() = default;

void Worker::Start(std::unique_ptr<Job> job) {
  // A job whose work was already taken, by an earlier Start, is refused.
  if (busy() || !job || !job->owned_) return;
  const bool started = worker_.Start(std::move(job->owned_), [this](app::Job&, const JobEnd& end) {
    // Released before End, so job() is already null while the end signals run.
    Job* ended = job_.release();
    // Deleted once this end's delivery is over.
    ended->deleteLater();
    ended->End(end);
    ended->work_ = nullptr;  // the worker deletes the work next
    emit Finished();
  });
  // If the worker refuses the job, it is destroyed here.
  if (started) job_ = std::move(job);
}

}  // namespace ui
