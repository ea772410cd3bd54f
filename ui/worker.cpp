#include "worker.h"

#include <utility>

#include "maf/errors.h"

namespace ui {

std::chrono::milliseconds Job::report_interval{40};

bool Job::ReportDue() {
  const auto now = std::chrono::steady_clock::now();
  if (reported_ && now - last_report_ < report_interval) return false;
  reported_ = true;
  last_report_ = now;
  return true;
}

void Job::Finish(const JobEnd&) {}

void Job::Execute() {
  try {
    Run();
  } catch (const maf::Cancelled&) {
    end_.cancelled = true;
    emit Cancelled();
  } catch (...) {
    end_.failure = std::current_exception();
    emit Failed(end_.failure);
  }
  emit Ended();
}

Worker::~Worker() {
  if (!thread_.joinable()) return;
  job_->Cancel();
  // Its signals still queued for the windows are dropped with them.
  thread_.join();
}

void Worker::Start(std::unique_ptr<Job> job) {
  if (busy()) return;
  job_ = std::move(job);
  connect(job_.get(), &Job::Ended, this, [this] {
    thread_.join();
    Job* job = job_.release();  // not busy from here on
    // Deleted once this signal's delivery is over.
    job->deleteLater();
    job->Finish(job->end_);
    emit Finished();
  });
  thread_ = std::thread([job = job_.get()] { job->Execute(); });
}

void Worker::Cancel() {
  if (job_) job_->Cancel();
}

}  // namespace ui
