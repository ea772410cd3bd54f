// MAF archives written out as ZIP, tar or 7z.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>

#include "maf/codepage.h"
#include "maf/convert.h"
#include "maf/errors.h"
#include "maf/extraction_paths.h"
#include "maf/numbered_names.h"
#include "maf/salvage.h"
#include "maf/survey.h"
#include "system/file_io.h"
#include "system/pending_file.h"
#include "utf8_locale.h"

namespace maf {
namespace {

// Member data copied per write: bounded memory.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Deleters for unique_ptr, so the writer and each entry are freed on every path out, exceptions
// included.
struct ArchiveWriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// A failure of libarchive while it writes `output`: a failure of the
// system (a full disk) with the system's text, as every write reports it;
// libarchive's own (EINVAL, EILSEQ and negative numbers) with its words.
[[noreturn]] void WriteFailed(archive* a, const std::filesystem::path& output) {
  // A positive system error number other than EINVAL or EILSEQ becomes a WriteError with that
  // number; anything else uses libarchive's text, or a fixed text when it has none.
  const int error = archive_errno(a);
  const char* text = archive_error_string(a);
  if (error > 0 && error != EINVAL && error != EILSEQ) throw WriteError(output, error);
  throw WriteError(output, std::string(text != nullptr ? text : "libarchive failed"));
}

// ARCHIVE_WARN and better count as success; only worse statuses throw.
void Check(archive* a, int status, const std::filesystem::path& output) {
  if (status < ARCHIVE_WARN) WriteFailed(a, output);
}

// A writer of `format` whose output goes to the open file `fd`.
std::unique_ptr<archive, ArchiveWriteDeleter> OpenWriter(ForeignFormat format, int fd,
                                                         const std::filesystem::path& output) {
  // A null writer from archive_write_new is reported as an allocation failure.
  std::unique_ptr<archive, ArchiveWriteDeleter> a(archive_write_new());
  if (!a) throw std::bad_alloc();
  archive* w = a.get();
  switch (format) {
    case ForeignFormat::kZip:
      Check(w, archive_write_set_format_zip(w), output);
      // Names are UTF-8 and marked so, whatever the locale.
      Check(w, archive_write_set_format_option(w, "zip", "hdrcharset", "UTF-8"), output);
      break;
    case ForeignFormat::kSevenZip:
      Check(w, archive_write_set_format_7zip(w), output);
      break;
    case ForeignFormat::kTar:
    case ForeignFormat::kTarGz:
    case ForeignFormat::kTarXz:
    case ForeignFormat::kTarBz2:
      // ustar where a name fits, pax headers (names in UTF-8) where not.
      Check(w, archive_write_set_format_pax_restricted(w), output);
      Check(w, archive_write_set_format_option(w, "pax", "hdrcharset", "UTF-8"), output);
      break;
  }
  // The second switch adds a compression filter only for the compressed tar formats; ZIP, 7z and
  // plain tar get none.
  switch (format) {
    case ForeignFormat::kTarGz:
      Check(w, archive_write_add_filter_gzip(w), output);
      break;
    case ForeignFormat::kTarXz:
      Check(w, archive_write_add_filter_xz(w), output);
      break;
    case ForeignFormat::kTarBz2:
      Check(w, archive_write_add_filter_bzip2(w), output);
      break;
    default:
      break;
  }
  // No padding beyond what the formats need: the output is exactly the
  // archive.
  archive_write_set_bytes_in_last_block(w, 1);
  // libarchive writes straight to the pending file's descriptor.
  Check(w, archive_write_open_fd(w, fd), output);
  return a;
}

// The archive's modification time, or 0 when it cannot be read, so every entry still gets a time.
std::time_t ModificationTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Only the file name counts, lowered byte by byte: "Backup.TAR.GZ" becomes "backup.tar.gz" and
// matches ".tar.gz".
std::optional<ForeignFormat> FormatOfName(const std::filesystem::path& name) {
  std::string text = PathToUtf8(name.filename());
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::pair<const char*, ForeignFormat> endings[] = {
      {".zip", ForeignFormat::kZip},     {".7z", ForeignFormat::kSevenZip},
      {".tar", ForeignFormat::kTar},     {".tar.gz", ForeignFormat::kTarGz},
      {".tgz", ForeignFormat::kTarGz},   {".tar.xz", ForeignFormat::kTarXz},
      {".txz", ForeignFormat::kTarXz},   {".tar.bz2", ForeignFormat::kTarBz2},
      {".tbz2", ForeignFormat::kTarBz2}, {".tbz", ForeignFormat::kTarBz2},
  };
  for (const auto& [ending, format] : endings) {
    // The name must be longer than its ending, so a file called just ".zip" asks for no format.
    if (EndsWith(text, ending) && text.size() > std::string_view(ending).size()) return format;
  }
  return std::nullopt;
}

void ConvertArchive(const std::filesystem::path& archive_path, const std::filesystem::path& output,
                    ForeignFormat format, const ConvertOptions& options) {
  const ProgressCallback& progress = options.progress;
  const Utf8Locale utf8_names;
  FileSource source(archive_path);
  // The whole archive is surveyed before the output exists; any loss throws its first message, so
  // a damaged archive never yields a partial conversion.
  const SalvageSurvey survey = SurveyArchive(source, archive_path, options.naming.code_page);
  const std::vector<std::string> losses = survey.LossMessages();
  if (!losses.empty()) {
    throw DamagedArchive(archive_path, losses.front());
  }
  std::vector<TFileNfo> records;
  records.reserve(survey.members.size());
  // Records keep directory order, and names[i] is the entry name of records[i].
  for (const SalvageMember& member : survey.members) records.push_back(member.record);
  // Entries are named as extraction on Windows names files: a backslash or
  // a colon in them would make other tools leave the folder they extract
  // into.
  NamingOptions naming = options.naming;
  naming.portable = true;
  const std::vector<std::string> names = ExtractionPaths(records, naming);
  // The progress total is the recoverable data bytes, the same bytes the loop below counts in
  // done.
  const std::uint64_t total = survey.recoverable_bytes();
  const std::time_t mtime = ModificationTime(archive_path);

  const std::filesystem::path target = ResolveOutputPath(output);
  const std::filesystem::path parent = target.parent_path();
  // An output with no folder part is created in the current folder.
  Folder folder(parent.empty() ? std::filesystem::path(".") : parent, target);
  const std::string name = NameInFolder(target.filename());
  // Data goes to a hidden file named "." plus at most the first 100 characters of the name, until
  // CommitReplacing puts it in place of the name.
  PendingFile pending(folder, "." + name.substr(0, 100), name);
  auto writer = OpenWriter(format, pending.file().native_handle(), output);
  archive* w = writer.get();

  std::unique_ptr<char[]> block(new char[kBlock]);
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto size = static_cast<std::uint64_t>(records[i].size);
    const auto offset = static_cast<std::uint64_t>(records[i].offset);
    // Progress is asked before each member, after each block but a member's last, and once more at
    // the end with an empty name; false throws Cancelled.
    if (progress && !progress(done, total, names[i])) throw Cancelled();
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), names[i].c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    archive_entry_set_mtime(entry.get(), mtime, 0);
    Check(w, archive_write_header(w, entry.get()), output);
    for (std::uint64_t at = 0; at < size;) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kBlock));
      // A short read means the archive no longer holds the surveyed data, which is a ReadError.
      if (source.ReadAt(offset + at, block.get(), want) != want) throw ReadError(archive_path);
      const la_ssize_t put = archive_write_data(w, block.get(), want);
      // A write of fewer bytes than given fails as an error does.
      if (put < 0 || static_cast<std::size_t>(put) != want) WriteFailed(w, output);
      at += want;
      done += want;
      if (at < size && progress && !progress(done, total, names[i])) throw Cancelled();
    }
    Check(w, archive_write_finish_entry(w), output);
  }
  if (progress && !progress(done, total, {})) throw Cancelled();
  // The writer is closed and freed before the commit, so only a complete archive takes the name.
  Check(w, archive_write_close(w), output);
  writer.reset();
  pending.CommitReplacing(name);
}

}  // namespace maf
