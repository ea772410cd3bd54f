/*
 * Carries out a file manager's action without a main window. RunDesktopAction runs a DesktopRun,
 * whose own event loop starts one job at a time on a Worker and then returns the exit status.
 * Extraction reads each archive's directory first, so progress can name the member, and then
 * extracts every member. Packing makes a single PackJob from PackSources and PackTarget. Cancel on
 * the progress dialog cancels the worker, and any failure or stop sets the status to 1.
 */
#include "desktop_actions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "app/texts.h"
#include "error_box.h"
#include "jobs.h"
#include "maf/names.h"
#include "maf/reader.h"
#include "qt_text.h"
#include "translation.h"
#include "worker.h"

namespace ui {
namespace {

// Show scales done/total onto 0..1000: done 250 of total 1000 gives 250.
constexpr int kProgressSteps = 1000;

// One archive after another (or the one pack) on the worker, with a
// progress dialog that stops the work; ends the loop when all is done, or
// at the first failure or stop.
class DesktopRun : public QObject {
 public:
  explicit DesktopRun(DesktopAction action) : action_(std::move(action)) {
    dialog_.setWindowTitle(QApplication::applicationName());
    dialog_.setCancelButtonText(Translated("ui", app::kCancelText));
    dialog_.setRange(0, kProgressSteps);
    // The dialog appears only after half a second of work, and it neither closes nor resets at the
    // maximum, so it stays up from one archive's end to the next one's start.
    dialog_.setMinimumDuration(500);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumWidth(420);
    connect(&dialog_, &QProgressDialog::canceled, &worker_, &Worker::Cancel);
  }

  int Exec() {
    // Queued so that StartNext runs inside loop_.exec(): an exit() made before exec() starts would
    // be lost.
    QMetaObject::invokeMethod(
        this, [this] { StartNext(); }, Qt::QueuedConnection);
    loop_.exec();
    return status_;
  }

 private:
  void StartNext() {
    // The loop ends after the last file, and for packing after the one job that takes every file.
    if (next_ >= action_.files.size() || (action_.kind == DesktopAction::kPack && next_ > 0)) {
      loop_.exit();
      return;
    }
    Guarded([&] {
      std::unique_ptr<Job> job =
          action_.kind == DesktopAction::kPack ? PackAll() : Extract(action_.files[next_]);
      ++next_;
      connect(job.get(), &Job::Failed, this, [this](std::exception_ptr failure) {
        dialog_.hide();
        ShowFailure(failure);
      });
      worker_.Start(std::move(job));
    });
    // Guarded has already shown whatever making the job threw (an unreadable directory, say), and
    // an idle worker then means no job started.
    if (!worker_.busy()) Stop();  // the job could not be made: its failure was shown
  }

  std::unique_ptr<Job> Extract(const QString& archive) {
    ExtractRequest request;
    request.archive = TextPath(archive);
    maf::FileSource source(request.archive);
    // Kept so that MemberProgress's member index can be turned into a displayed name.
    entries_ = maf::ReadDirectory(source, request.archive);
    request.members.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) request.members[i] = i;
    request.destination = request.archive.parent_path();
    // A bare name like "a.maf" has an empty parent path, so its members go to the current folder.
    if (request.destination.empty()) request.destination = ".";
    if (action_.kind == DesktopAction::kExtractToFolder) {
      // "/tmp/docs.maf" gives the folder "docs".
      request.folder_name = maf::PathToUtf8(request.archive.stem());
    }
    auto job = std::make_unique<ExtractJob>(std::move(request));
    connect(job.get(), &ExtractJob::MemberProgress, this,
            [this](qint64 done, qint64 total, qint64 member) {
              const auto index = static_cast<std::size_t>(member);
              if (index < entries_.size()) {
                dialog_.setLabelText(Translated("unit1::TForm1", unit1::kExtractingText) +
                                     DisplayNameText(maf::DecodeName(entries_[index].fn)));
              }
              Show(done, total);
            });
    connect(job.get(), &ExtractJob::Finished, this, &DesktopRun::Ended);
    return job;
  }

  std::unique_ptr<Job> PackAll() {
    PackRequest request{PackTarget(action_.files), PackSources(action_.files), {}};
    auto job = std::make_unique<PackJob>(std::move(request));
    connect(job.get(), &Job::Progress, this,
            [this](qint64 done, qint64 total, const QString& current) {
              if (!current.isEmpty()) {
                dialog_.setLabelText(Translated("unit2::TForm2", unit2::kPackingText) + current);
              }
              Show(done, total);
            });
    // PackJob has no finished signal of its own: the worker's tells the end.
    connect(job.get(), &Job::Failed, this, [this](std::exception_ptr) { status_ = 1; });
    connect(job.get(), &Job::Cancelled, this, [this] { status_ = 1; });
    connect(&worker_, &Worker::Finished, this, [this] {
      if (status_ != 0) {
        Stop();
      } else {
        StartNext();
      }
    });
    return job;
  }

  void Show(qint64 done, qint64 total) {
    // A total of zero or less shows 0 instead of dividing by it.
    dialog_.setValue(total <= 0 ? 0 : static_cast<int>(done * kProgressSteps / total));
  }

  void Ended(const JobEnd& end) {
    // Cancelled or failed: the archives still to come are not tried.
    if (!end.done()) {
      Stop();
      return;
    }
    // Once the worker is idle again.
    QMetaObject::invokeMethod(
        this, [this] { StartNext(); }, Qt::QueuedConnection);
  }

  void Stop() {
    status_ = 1;
    loop_.exit();
  }

  const DesktopAction action_;
  QProgressDialog dialog_;
  Worker worker_;
  QEventLoop loop_;
  qsizetype next_ = 0;
  int status_ = 0;
  std::vector<maf::TFileNfo> entries_;  // of the archive being extracted
};

}  // namespace

DesktopAction ParseDesktopAction(const QStringList& arguments) {
  static const std::pair<const char*, DesktopAction::Kind> kOptions[] = {
      {"--extract-here", DesktopAction::kExtractHere},
      {"--extract-to-folder", DesktopAction::kExtractToFolder},
      {"--pack", DesktopAction::kPack},
  };
  DesktopAction action;
  // Only the argument after the program's name is checked: {prog, "--pack", a, b} gives kPack with
  // files a and b, while an option further on gives kNone.
  if (arguments.size() < 2) return action;
  for (const auto& [option, kind] : kOptions) {
    if (arguments[1] == QLatin1String(option)) {
      action.kind = kind;
      action.files = arguments.mid(2);
    }
  }
  return action;
}

maf::PathList PackSources(const QStringList& files) {
  maf::PathList sources;
  for (const QString& file : files) {
    const std::filesystem::path path = TextPath(file);
    std::error_code error;
    // Anything that is not a directory is passed on as given, including a path that does not
    // exist.
    if (!std::filesystem::is_directory(path, error)) {
      sources.push_back(path);
      continue;
    }
    std::vector<std::filesystem::path> below;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::follow_directory_symlink);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->is_regular_file()) below.push_back(it->path());
    }
    // Sorting is per folder, so sources keep the order of `files`.
    std::sort(below.begin(), below.end());
    sources.insert(sources.end(), below.begin(), below.end());
  }
  return sources;
}

std::filesystem::path PackTarget(const QStringList& files) {
  const std::filesystem::path first = maf::AbsolutePath(TextPath(files.value(0)));
  const std::filesystem::path folder = first.parent_path();
  // One file names the archive after its stem ("/home/u/report.txt" gives "report"); several name
  // it after the first file's folder, whose filename is empty under the root.
  std::string name = maf::PathToUtf8(files.size() == 1 ? first.stem() : folder.filename());
  if (name.empty()) name = "archive";
  for (int n = 1;; ++n) {
    const std::string wanted = (n == 1 ? name : maf::NumberedName(name, n)) + ".MAF";
    const std::filesystem::path target = folder / maf::Utf8ToPath(wanted);
    std::error_code error;
    // A dangling link at the name still counts as taken.
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return target;
  }
}

int RunDesktopAction(const DesktopAction& action) {
  if (action.files.isEmpty()) return 2;
  DesktopRun run(action);
  return run.Exec();
}

}  // namespace ui
