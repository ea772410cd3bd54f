/*
 * Runs the windows' archive work on the worker's thread and turns the library's callbacks into
 * throttled reports posted to the window's thread. The writing jobs all take their
 * maf::WriteOptions from WritingJob::Options, whose progress callback passes through ReportDue and
 * routes each report to on_kept_progress or on_progress; notices are gathered on the worker's
 * thread and read once the job has ended. ExtractJob derives the member in hand from the count of
 * files written so far and weights progress per member. When full paths are kept, the shared
 * leading folders are counted first and dropped. ReplaceJob reads the directory again before it
 * writes.
 */
#include "app/jobs.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "maf/edit.h"
#include "maf/names.h"
#include "maf/paths.h"
#include "maf/reader.h"
#include "maf/unicode.h"

namespace app {

maf::WriteOptions WritingJob::Options(maf::CodePage code_page, const maf::PathList* sources) {
  maf::WriteOptions options;
  options.code_page = code_page;
  // The writer names a file of the list by its absolute path (as UTF-8),
  // and a kept member by its stored name.
  auto source_names = std::make_shared<std::unordered_set<std::string>>();
  if (sources != nullptr) {
    for (const std::filesystem::path& source : *sources) {
      source_names->insert(maf::PathToUtf8(maf::AbsolutePath(source)));
    }
  }
  // Without sources, every report goes to on_progress; with them, any reported name that is not
  // one of the sources' absolute paths counts as a kept member.
  const bool edit = sources != nullptr;
  options.progress = [this, source_names, edit](std::uint64_t done, std::uint64_t total,
                                                std::string_view current) {
    if (cancelled()) return false;
    // A report that is held back still answers whether to stop, so a cancel is seen at every step
    // and not only once per report_interval.
    if (!ReportDue()) return !cancelled();
    const auto shown_done = static_cast<std::int64_t>(done);
    const auto shown_total = static_cast<std::int64_t>(total);
    std::u16string name =
        current.empty() ? std::u16string() : maf::DisplayName(maf::Utf8ToUtf16(current));
    const bool kept = edit && !current.empty() && !source_names->contains(std::string(current));
    // The task owns copies of the numbers and the name, because it runs later on the window's
    // thread, after this call has returned.
    OnWindowThread([this, shown_done, shown_total, kept, name = std::move(name)] {
      if (kept && on_kept_progress) {
        on_kept_progress(shown_done, shown_total, name);
      } else if (on_progress) {
        on_progress(shown_done, shown_total, name);
      }
    });
    return !cancelled();
  };
  // Called on the worker's thread; read once the job has ended.
  options.notice = [this](std::string_view notice) { notices_.emplace_back(notice); };
  return options;
}

void PackJob::Run() {
  maf::WriteOptions options = Options(maf::CodePage::Default());
  options.file_names = request_.file_names;
  // A new archive always takes the default code page, and with no sources passed, all of its
  // progress goes to on_progress.
  maf::WriteArchive(request_.archive, request_.paths, options);
}

void AddFilesJob::Run() {
  // Passing the paths lets progress tell the files being added apart from the members copied over
  // from the old archive.
  maf::WriteOptions options = Options(request_.code_page, &request_.paths);
  options.file_names = request_.file_names;
  maf::AddToArchive(request_.archive, request_.paths, options);
}

void DeleteJob::Run() {
  maf::DeleteFromArchive(request_.archive, request_.members, Options(request_.code_page));
}

void RenameJob::Run() {
  maf::RenameMember(request_.archive, request_.member, request_.new_name,
                    Options(request_.code_page));
}

void ReplaceJob::Run() {
  {
    // Read again here, since another program may have changed the archive
    // since the window read it.
    maf::FileSource source(request_.archive);
    const std::vector<maf::TFileNfo> directory = maf::ReadDirectory(source, request_.archive);
    // For example, member 3 of a directory that now has 3 records gives false, and so does a
    // record at 3 whose stored name differs; the archive is then left untouched. The braces close
    // the FileSource before ReplaceMember runs.
    matched_ =
        request_.member < directory.size() && directory[request_.member].fn == request_.stored_name;
  }
  if (!matched_) return;
  maf::ReplaceMember(request_.archive, request_.member, request_.source,
                     Options(request_.code_page));
}

namespace {

// The leading folders that the members taken in share, by their keys.
class SharedFolders {
 public:
  SharedFolders(maf::CodePage code_page, const FolderKey& key) : code_page_(code_page), key_(key) {}

  void Add(std::string_view stored_name) {
    if (!first_ && shared_.empty()) return;  // nothing shared can come back
    const std::vector<std::string> parts = maf::SafeRelativePath(stored_name, code_page_);
    const std::size_t folders = parts.size() - 1;  // the last part is the file's name
    if (first_) {
      first_ = false;
      // The first member sets the candidates: all of its folders, by key.
      for (std::size_t i = 0; i < folders; ++i) shared_.push_back(key_(parts[i]));
      return;
    }
    std::size_t same = 0;
    const std::size_t most = std::min(folders, shared_.size());
    while (same < most && key_(parts[same]) == shared_[same]) ++same;
    shared_.resize(same);
  }

  std::size_t count() const { return shared_.size(); }

 private:
  const maf::CodePage code_page_;
  // This is held by reference, so the FolderKey must outlive the object, as
  // request.shared_folder_key does in SharedFolderCount.
  const FolderKey& key_;
  bool first_ = true;
  std::vector<std::string> shared_;
};

}  // namespace

std::size_t SharedFolderCount(const ExtractRequest& request) {
  if (!request.shared_folder_key) return 0;
  SharedFolders shared(request.code_page, request.shared_folder_key);
  // Records that were given are used as they stand, without reading the directory again.
  if (!request.records.empty()) {
    for (const maf::TFileNfo& record : request.records) shared.Add(record.fn);
    return shared.count();
  }
  // Marking the wanted positions lets one pass over the records pick them out. Duplicates only set
  // the same mark, and order cannot change a shared prefix.
  std::vector<bool> wanted;
  for (const std::size_t member : request.members) {
    if (member >= wanted.size()) wanted.resize(member + 1);
    wanted[member] = true;
  }
  maf::FileSource source(request.archive);
  std::size_t member = 0;
  maf::ForEachRecord(source, request.archive, [&](const maf::TFileNfo& record) {
    if (member < wanted.size() && wanted[member]) shared.Add(record.fn);
    ++member;
  });
  return shared.count();
}

std::size_t ExtractRequested(const ExtractRequest& request, const std::filesystem::path& folder,
                             maf::ExtractOptions options) {
  options.code_page = request.code_page;
  options.full_paths = request.full_paths;
  // The count, which may read the whole directory, is computed only when folders are recreated.
  if (request.full_paths) options.dropped_folders = SharedFolderCount(request);
  if (request.records.empty()) {
    return maf::ExtractMembers(request.archive, request.members, folder, options);
  }
  // With records, the positions handed on index into records and not into the directory: 0, 1, 2,
  // and so on, in the request's order.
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
  // This is a reference to the result's count, so what was written stays recorded in extraction_
  // even when the extraction throws.
  std::size_t& written = extraction_.count;
  extraction_.folder = folder;
  maf::ExtractOptions options;
  options.progress = [&](std::uint64_t done, std::uint64_t total, std::string_view) {
    if (cancelled()) return false;
    // The member in hand is the one after those written.
    const auto in_hand = static_cast<std::int64_t>(written);
    // The in_hand < count test keeps members[written] in range once every member has been written.
    if (ReportDue() && in_hand < count) {
      // For example, with 2 of 5 members written and the extractor reporting 1000 of 4000: 1000 +
      // 2·65536 = 132072 out of 4000 + 5·65536 = 331680.
      const std::int64_t shown_done = static_cast<std::int64_t>(done) + in_hand * kMemberWeight;
      const std::int64_t shown_total = static_cast<std::int64_t>(total) + count * kMemberWeight;
      const std::size_t member = members[written];
      const auto bytes = static_cast<std::int64_t>(done);
      OnWindowThread([this, shown_done, shown_total, member, bytes] {
        if (on_member_progress) on_member_progress(shown_done, shown_total, member, bytes);
      });
    }
    return !cancelled();
  };
  options.written = [&](const std::filesystem::path& path) {
    // The first file written is kept, whether or not list_files asks for all of them.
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
