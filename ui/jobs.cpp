#include "jobs.h"

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/edit.h"
#include "maf/extract.h"
#include "maf/paths.h"
#include "maf/reader.h"
#include "qt_text.h"
#include "shared_folders.h"

namespace ui {

maf::WriteOptions WritingJob::Options(maf::CodePage code_page, QStringList& notices,
                                      const maf::PathList* sources) {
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
  const bool edit = sources != nullptr;
  options.progress = [this, source_names, edit](std::uint64_t done, std::uint64_t total,
                                                std::string_view current) {
    if (cancelled()) return false;
    if (!ReportDue()) return !cancelled();
    const QString name = current.empty() ? QString() : DisplayNameText(maf::Utf8ToUtf16(current));
    if (edit && !current.empty() && !source_names->contains(std::string(current))) {
      emit KeptProgress(static_cast<qint64>(done), static_cast<qint64>(total), name);
    } else {
      emit Progress(static_cast<qint64>(done), static_cast<qint64>(total), name);
    }
    return !cancelled();
  };
  options.notice = [&notices](std::string_view notice) {
    notices << QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size()));
  };
  return options;
}

void PackJob::Run() {
  QStringList notices;
  maf::WriteOptions options = Options(maf::CodePage::Default(), notices);
  options.file_names = request_.file_names;
  maf::WriteArchive(request_.archive, request_.paths, options);
  if (!notices.isEmpty()) emit Noticed(notices);
  emit Packed(PathText(request_.archive));
}

void AddJob::Run() {
  QStringList notices;
  maf::WriteOptions options = Options(request_.code_page, notices, &request_.paths);
  options.file_names = request_.file_names;
  maf::AddToArchive(request_.archive, request_.paths, options);
  if (!notices.isEmpty()) emit Noticed(notices);
  emit Added(PathText(request_.archive));
}

void DeleteJob::Run() {
  QStringList notices;  // deleting shortens no name
  maf::DeleteFromArchive(request_.archive, request_.members, Options(request_.code_page, notices));
}

void RenameJob::Run() {
  QStringList notices;  // a name that cannot be stored exactly is refused, not noted
  maf::RenameMember(request_.archive, request_.member, request_.name,
                    Options(request_.code_page, notices));
}

void ReplaceJob::Run() {
  {
    // Read again here, since the archive may have been changed by another
    // program since the window read it.
    maf::FileSource source(request_.archive);
    const std::vector<maf::TFileNfo> directory = maf::ReadDirectory(source, request_.archive);
    matched_ =
        request_.member < directory.size() && directory[request_.member].fn == request_.stored_name;
  }
  if (!matched_) return;
  QStringList notices;  // the stored name stays as it is
  maf::ReplaceMember(request_.archive, request_.member, request_.source,
                     Options(request_.code_page, notices));
}

namespace {

// The leading folders the members of `request` share, read from its records
// or, when it has none, from the archive's directory.
std::size_t SharedFolderCount(const ExtractRequest& request) {
  SharedFolders shared(request.code_page);
  if (!request.records.empty()) {
    for (const maf::TFileNfo& record : request.records) shared.Add(record.fn);
    return shared.count();
  }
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

}  // namespace

std::size_t ExtractRequested(const ExtractRequest& request, const std::filesystem::path& folder,
                             maf::ExtractOptions options) {
  options.code_page = request.code_page;
  options.full_paths = request.full_paths;
  if (request.full_paths) options.dropped_folders = SharedFolderCount(request);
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
  const auto count = static_cast<qint64>(members.size());
  qint64& written = extraction_.count;
  extraction_.folder = PathText(folder);
  maf::ExtractOptions options;
  options.progress = [&](std::uint64_t done, std::uint64_t total, std::string_view) {
    if (cancelled()) return false;
    // The member in hand is the one after those written.
    if (ReportDue() && written < count) {
      emit MemberProgress(static_cast<qint64>(done) + written * kMemberWeight,
                          static_cast<qint64>(total) + count * kMemberWeight,
                          static_cast<qint64>(members[static_cast<std::size_t>(written)]),
                          static_cast<qint64>(done));
    }
    return !cancelled();
  };
  options.written = [&](const std::filesystem::path& path) {
    if (written++ == 0) extraction_.first = PathText(path);
    if (request_.list_files) extraction_.files << PathText(path);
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

}  // namespace ui
