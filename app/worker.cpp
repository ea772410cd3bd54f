#include "app/worker.h"

#include <thread>
#include <utility>

#include "maf/errors.h"

namespace app {

std::chrono::milliseconds Job::report_interval{40};

bool Job::ReportDue() {
  const auto now = std::chrono::steady_clock::now();
  if (reported_ && now - last_report_ < report_interval) return false;
  reported_ = true;
  last_report_ = now;
  return true;
}

void Job::OnWindowThread(std::function<void()> task) {
  if (post_) post_(std::move(task));
}

void Job::SendProgress(std::int64_t done, std::int64_t total, std::u16string current) {
  OnWindowThread([this, done, total, current = std::move(current)] {
    if (on_progress) on_progress(done, total, current);
  });
}

struct Worker::Running {
  std::unique_ptr<Job> job;
  Finished finished;
  std::thread thread;
  JobEnd end;  // written by the thread, read once it is joined
};

Worker::Worker(Post post) : post_(std::move(post)), running_(std::make_shared<Running>()) {}

Worker::~Worker() {
  if (!running_->thread.joinable()) return;
  running_->job->Cancel();
  running_->thread.join();
}

bool Worker::busy() const { return running_->job != nullptr; }

Job* Worker::job() const { return running_->job.get(); }

bool Worker::Start(std::unique_ptr<Job> job, Finished finished) {
  if (busy() || !job) return false;
  Running& running = *running_;
  running.job = std::move(job);
  running.finished = std::move(finished);
  running.end = {};
  const std::weak_ptr<Running> alive = running_;
  // A task of the job runs only while the worker, and so the job, lives.
  running.job->post_ = [post = post_, alive](std::function<void()> task) {
    post([alive, task = std::move(task)] {
      if (!alive.expired()) task();
    });
  };
  running.thread = std::thread([post = post_, alive, job = running.job.get(), &running] {
    try {
      job->Run();
    } catch (const maf::Cancelled&) {
      running.end.cancelled = true;
    } catch (...) {
      running.end.failure = std::current_exception();
    }
    // After every report of the job, since tasks run in order.
    post([alive] {
      const std::shared_ptr<Running> state = alive.lock();
      if (!state || !state->job) return;
      state->thread.join();
      const std::unique_ptr<Job> ended = std::move(state->job);  // not busy from here on
      const Finished finished = std::move(state->finished);
      const JobEnd end = state->end;  // `finished` may start the next job
      if (finished) finished(*ended, end);
    });
  });
  return true;
}

void Worker::Cancel() {
  if (running_->job) running_->job->Cancel();
}

}  // namespace app
