#include "app/jobs.h"

#include <string_view>
#include <system_error>

#include "maf/edit.h"
#include "maf/names.h"
#include "maf/paths.h"
#include "maf/unicode.h"

namespace app {

maf::WriteOptions WritingJob::Options(maf::CodePage code_page) {
  maf::WriteOptions options;
  options.code_page = code_page;
  options.progress = [this](std::uint64_t done, std::uint64_t total, std::string_view current) {
    return Report(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total), [&] {
      return current.empty() ? std::u16string() : maf::DisplayName(maf::Utf8ToUtf16(current));
    });
  };
  // Called on the worker's thread; read once the job has ended.
  options.notice = [this](std::string_view notice) { notices_.emplace_back(notice); };
  return options;
}

void PackJob::Run() {
  maf::WriteArchive(request_.archive, request_.paths, Options(maf::CodePage::Default()));
}

void AddFilesJob::Run() {
  maf::AddToArchive(request_.archive, request_.paths, Options(request_.code_page));
}

void DeleteJob::Run() {
  maf::DeleteFromArchive(request_.archive, request_.members, Options(request_.code_page));
}

void RenameJob::Run() {
  maf::RenameMember(request_.archive, request_.member, request_.new_name,
                    Options(request_.code_page));
}

std::size_t ExtractRequested(const ExtractRequest& request, const std::filesystem::path& folder,
                             maf::ExtractOptions options) {
  options.code_page = request.code_page;
  options.full_paths = request.full_paths;
  if (request.records.empty()) {
    return maf::ExtractMembers(request.archive, request.members, folder, options);
  }
  std::vector<std::size_t> in_order(request.records.size());
  for (std::size_t i = 0; i < in_order.size(); ++i) in_order[i] = i;
  maf::FileSource source(request.archive);
  return maf::ExtractEntries(source, request.records, in_order, folder, options);
}

void ExtractJob::Run() {
  const std::filesystem::path folder =
      request_.folder_name.empty()
          ? request_.destination
          : maf::CreateUniqueFolder(request_.destination, request_.folder_name);
  const std::vector<std::size_t>& members = request_.members;
  const auto count = static_cast<std::int64_t>(members.size());
  std::size_t& written = extraction_.count;
  extraction_.folder = folder;
  maf::ExtractOptions options;
  options.progress = [&](std::uint64_t done, std::uint64_t total, std::string_view) {
    if (cancelled()) return false;
    // The member in hand is the one after those written.
    const auto in_hand = static_cast<std::int64_t>(written);
    if (ReportDue() && in_hand < count) {
      const std::int64_t shown_done = static_cast<std::int64_t>(done) + in_hand * kMemberWeight;
      const std::int64_t shown_total = static_cast<std::int64_t>(total) + count * kMemberWeight;
      const std::size_t member = members[written];
      OnWindowThread([this, shown_done, shown_total, member] {
        if (on_member_progress) on_member_progress(shown_done, shown_total, member);
      });
    }
    return !cancelled();
  };
  options.written = [&](const std::filesystem::path& path) {
    if (written++ == 0) extraction_.first = path;
    if (request_.list_files) extraction_.files.push_back(path);
  };
  try {
    ExtractRequested(request_, folder, std::move(options));
  } catch (...) {
    // A folder made for this extraction goes again when nothing went into it.
    if (!request_.folder_name.empty() && written == 0) {
      std::error_code ignored;
      std::filesystem::remove(folder, ignored);  // only ever removes an empty folder
    }
    throw;
  }
}

void TestJob::Run() { check_ = maf::CheckArchive(archive_, code_page_); }

}  // namespace app
