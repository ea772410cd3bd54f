/*
 * Wraps each app-level job in a Qt job object. The constructor hooks the app job's progress
 * callbacks to signals, and the Brought or Finish override reads the finished app job's results
 * and emits them. WritingJob is the shared base for archive writers: it forwards kept-member
 * progress with the member's name converted to QString, and SendNotices gathers the writer's notes
 * into one Noticed signal. PackJob and AddJob send those notes before their result. ExtractJob
 * gives its request a case-folding key for shared folders before handing it on. At the end it
 * converts the app's extraction record into paths as text.
 */
#include "jobs.h"

#include <string>
#include <string_view>
#include <utility>

#include "qt_text.h"

namespace ui {

namespace {

// A folder's name as the windows compare folders: without regard to case.
std::string CaseFolded(std::string_view folder) {
  return QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()))
      .toCaseFolded()
      .toStdString();
}

}  // namespace

WritingJob::WritingJob(std::unique_ptr<app::WritingJob> work) : Job(std::move(work)) {
  static_cast<app::WritingJob*>(this->work())->on_kept_progress =
      [this](std::int64_t done, std::int64_t total, const std::u16string& member) {
        emit KeptProgress(done, total, ToQString(member));
      };
}

void WritingJob::SendNotices() {
  QStringList notices;
  for (const std::string& notice : static_cast<app::WritingJob*>(work())->notices()) {
    notices << QString::fromStdString(notice);
  }
  if (!notices.isEmpty()) emit Noticed(notices);
}

PackJob::PackJob(PackRequest request)
    : WritingJob(std::make_unique<app::PackJob>(std::move(request))) {}

void PackJob::Brought() {
  SendNotices();
  emit Packed(PathText(static_cast<app::PackJob*>(work())->request().archive));
}

AddJob::AddJob(AddRequest request)
    : WritingJob(std::make_unique<app::AddFilesJob>(std::move(request))) {}

void AddJob::Brought() {
  SendNotices();
  emit Added(PathText(static_cast<app::AddFilesJob*>(work())->request().archive));
}

DeleteJob::DeleteJob(DeleteRequest request)
    : WritingJob(std::make_unique<app::DeleteJob>(std::move(request))) {}

RenameJob::RenameJob(RenameRequest request)
    : WritingJob(std::make_unique<app::RenameJob>(std::move(request))) {}

ReplaceJob::ReplaceJob(ReplaceRequest request)
    : WritingJob(std::make_unique<app::ReplaceJob>(std::move(request))) {}

void ReplaceJob::Finish(const JobEnd& end) {
  emit Finished(end, static_cast<app::ReplaceJob*>(work())->matched());
}

ExtractJob::ExtractJob(ExtractRequest request)
    : Job([&request] {
        request.shared_folder_key = CaseFolded;
        return std::make_unique<app::ExtractJob>(std::move(request));
      }()) {
  static_cast<app::ExtractJob*>(work())->on_member_progress =
      [this](std::int64_t done, std::int64_t total, std::size_t member, std::int64_t bytes) {
        emit MemberProgress(done, total, static_cast<qint64>(member), bytes);
      };
}

void ExtractJob::Finish(const JobEnd& end) {
  const app::Extraction& written = static_cast<app::ExtractJob*>(work())->extraction();
  Extraction extraction;
  extraction.folder = PathText(written.folder);
  extraction.count = static_cast<qint64>(written.count);
  // An empty first path is left as an empty QString, which Extraction reads as no file written.
  if (!written.first.empty()) extraction.first = PathText(written.first);
  for (const std::filesystem::path& file : written.files) extraction.files << PathText(file);
  emit Finished(end, extraction);
}

TestJob::TestJob(std::filesystem::path archive, maf::CodePage code_page)
    : Job(std::make_unique<app::TestJob>(std::move(archive), code_page)) {}

void TestJob::Finish(const JobEnd& end) {
  emit Finished(end, static_cast<app::TestJob*>(work())->check());
}

}  // namespace ui
