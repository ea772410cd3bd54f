/*
 * Compares each archive member's data with a file on disk, found either at the member's decoded
 * stored name or, under a chosen folder, at the path extraction would give it. DiffArchive reads
 * the directory, works out every file to compare and the total bytes, then runs one Comparer over
 * the members in order and reports a MemberDiff for each. The Comparer reuses two 1 MiB buffers
 * for all members and keeps a running byte count, which Finished advances after each Compare so
 * that progress only grows.
 */
#include "maf/diff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "format/fault_texts.h"
#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/extraction_paths.h"
#include "maf/names.h"
#include "maf/numbered_names.h"
#include "maf/reader.h"
#include "system/file_io.h"

namespace maf {
namespace {

// Bytes read from each side at a time: large reads, bounded memory.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Where each member's file is.
std::vector<std::filesystem::path> FilesToCompare(const std::vector<TFileNfo>& entries,
                                                  const DiffSources& sources) {
  std::vector<std::filesystem::path> files;
  files.reserve(entries.size());
  // With no folder the stored name itself is the path; with a folder, ExtractionPaths gives the
  // same numbered names that extraction into that folder would write.
  if (sources.folder.empty()) {
    for (const TFileNfo& entry : entries) {
      files.push_back(Utf16ToPath(DecodeName(entry.fn, sources.naming.code_page)));
    }
  } else {
    for (const std::string& path : ExtractionPaths(entries, sources.naming)) {
      files.push_back((sources.folder / Utf8ToPath(path)).make_preferred());
    }
  }
  return files;
}

class Comparer {
 public:
  // Keeps `progress` by reference, so the callback must outlive the Comparer; the two block
  // buffers are allocated once here.
  Comparer(File& archive, bool stored_paths, std::uint64_t total, const ProgressCallback& progress,
           CodePage code_page)
      : archive_(archive),
        stored_paths_(stored_paths),
        total_(total),
        progress_(progress),
        ours_(new char[kBlock]),
        theirs_(new char[kBlock]),
        code_page_(code_page) {}

  void Compare(MemberDiff& diff) {
    const TFileNfo& member = diff.member;
    // The unsigned sum is formed only once both values are known non-negative. With offset 900 and
    // size 100 in a 950-byte archive the data ends at 1000, past 950, so the member is kDamaged.
    if (member.size < 0 || member.offset < 0 ||
        static_cast<std::uint64_t>(member.offset) + static_cast<std::uint64_t>(member.size) >
            archive_.opened_size()) {
      diff.result = DiffResult::kDamaged;
      // The reason names the first fault in this order: negative size, negative offset, then data
      // beyond the end.
      const std::string reason =
          member.size < 0 ? detail::NegativeSizeReason(member.size)
          : member.offset < 0
              ? detail::NegativeOffsetReason(member.offset)
              : detail::BeyondEndReason(member.size, member.offset, archive_.opened_size());
      diff.reason = detail::MemberFaultLine(
          detail::MemberLabel(diff.position, EscapedName(member.fn, code_page_)), reason);
      return;
    }
    // A stored name that is no absolute path here (C:\a.txt on Linux) must
    // not be looked for in the current folder.
    if (stored_paths_ && !diff.file.is_absolute()) {
      diff.result = DiffResult::kMissing;
      return;
    }
    File file;
    try {
      // A missing file is kMissing; any other failure to open is kUnreadable with the system's
      // message, as is a path that is no regular file.
      file = File::OpenForReading(diff.file, FileRole::kSource);
    } catch (const SourceError& e) {
      diff.result =
          IsNotFoundError(e.system_error()) ? DiffResult::kMissing : DiffResult::kUnreadable;
      diff.reason = SystemErrorText(e.system_error());
      return;
    } catch (const PackError&) {
      diff.result = DiffResult::kUnreadable;
      diff.reason = "it is not a regular file";
      return;
    }
    const auto size = static_cast<std::uint64_t>(member.size);
    diff.file_size = file.opened_size();
    // A size that differs settles the result without reading any data.
    if (diff.file_size != size) {
      diff.result = DiffResult::kOtherSize;
      return;
    }
    const auto offset = static_cast<std::uint64_t>(member.offset);
    // The path is turned into UTF-8 once per member, and only when progress is reported.
    const std::string name = progress_ ? PathToUtf8(diff.file) : std::string();
    for (std::uint64_t at = 0; at < size;) {
      // Progress is asked before each block with the bytes of earlier members plus those of this
      // member already compared; a false answer cancels the whole diff.
      if (progress_ && !progress_(done_ + at, total_, name)) throw Cancelled();
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kBlock));
      // The member's range was checked against the archive's size, so a short read here is an
      // error of the archive, thrown rather than reported.
      if (archive_.ReadAt(offset + at, ours_.get(), want) != want) throw ReadError(archive_.path());
      std::size_t got;
      try {
        got = file.ReadAt(at, theirs_.get(), want);
      } catch (const SourceError& e) {
        diff.result = DiffResult::kUnreadable;
        diff.reason = SystemErrorText(e.system_error());
        return;
      }
      // With want 4096: if the file yields only 1000 bytes, all equal, same is 1000 == got and the
      // result is kOtherSize with file_size at + 1000; if byte 10 differs, same is 10 < got and
      // the result is kDifferent at at + 10.
      const std::size_t same = Same(want, got);
      if (same < want) {
        // Shrunk since it was measured, or a byte differs.
        diff.result = same < got ? DiffResult::kDifferent : DiffResult::kOtherSize;
        if (diff.result == DiffResult::kOtherSize) diff.file_size = at + got;
        diff.first_difference = at + same;
        return;
      }
      at += want;
    }
    diff.result = DiffResult::kIdentical;
  }

  // Bytes of the members compared so far, whatever their outcome.
  void Finished(const TFileNfo& member) {
    // Negative sizes count as 0, as in the total DiffArchive computes, so the count ends at that
    // total.
    done_ += static_cast<std::uint64_t>(std::max(member.size, 0));
  }

 private:
  // The length of the common start of the two blocks.
  std::size_t Same(std::size_t ours, std::size_t theirs) const {
    const std::size_t n = std::min(ours, theirs);
    // One memcmp settles the common case of equal blocks. On a mismatch at byte 5000, the
    // 4096-byte steps stop at 4096, the 64-byte steps at 4992, and the byte loop at 5000.
    if (std::memcmp(ours_.get(), theirs_.get(), n) == 0) return n;
    // Narrowed down in steps that memcmp does quickly, then byte by byte.
    std::size_t start = 0;
    for (const std::size_t step : {std::size_t{4096}, std::size_t{64}}) {
      while (start + step <= n &&
             std::memcmp(ours_.get() + start, theirs_.get() + start, step) == 0) {
        start += step;
      }
    }
    while (start < n && ours_[start] == theirs_[start]) ++start;
    return start;
  }

  File& archive_;
  bool stored_paths_;
  std::uint64_t total_;
  const ProgressCallback& progress_;
  std::unique_ptr<char[]> ours_;
  std::unique_ptr<char[]> theirs_;
  CodePage code_page_;
  std::uint64_t done_ = 0;
};

}  // namespace

bool DiffArchive(const std::filesystem::path& archive_path, const DiffSources& sources,
                 const DiffCallback& report, const ProgressCallback& progress) {
  FileSource source(archive_path);
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive_path);
  const std::vector<std::filesystem::path> files = FilesToCompare(entries, sources);
  // Negative sizes add nothing, so a damaged record cannot push the total out of range.
  std::uint64_t total = 0;
  for (const TFileNfo& entry : entries)
    total += static_cast<std::uint64_t>(std::max(entry.size, 0));

  // The Comparer reads through the File under `source`; stored paths are used exactly when no
  // folder is given.
  Comparer comparer(detail::FileOf(source), sources.folder.empty(), total, progress,
                    sources.naming.code_page);
  bool identical = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    MemberDiff diff;
    diff.position = i;
    diff.member = entries[i];
    diff.file = files[i];
    comparer.Compare(diff);
    comparer.Finished(diff.member);
    // Every member is compared and reported even after one differs; the result is true only if all
    // were identical.
    identical = identical && diff.result == DiffResult::kIdentical;
    if (report) report(diff);
  }
  // The last progress call reports done == total.
  if (progress && !progress(total, total, {})) throw Cancelled();
  return identical;
}

}  // namespace maf
