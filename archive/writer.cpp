#include "writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "file_io.h"
#include "maf_format.h"

namespace maf {
namespace {

// Directory records encoded per write.
constexpr std::size_t kRecordsPerWrite = 1024;
// Longest copy between two progress reports.
constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;

std::string PathUtf8(const std::filesystem::path& path) { return Utf16ToUtf8(PathToUtf16(path)); }

// The temporary file beside the archive; removed unless committed.
class PendingArchive {
 public:
  explicit PendingArchive(const std::filesystem::path& final_path) : final_path_(final_path) {
    // Built from the native form: on Windows a narrow copy of the name
    // would go through the ANSI code page and could lose characters.
    std::filesystem::path::string_type stem = final_path.filename().native();
    if (stem.size() > 100) stem.resize(100);
    for (int attempt = 0;; ++attempt) {
      std::filesystem::path temp_name = ".";
      temp_name += stem;
      temp_name += "." + RandomSuffix() + ".tmp";
      temp_path_ = final_path.parent_path() / temp_name;
      try {
        file_ = File::CreateNew(temp_path_, final_path);
        return;
      } catch (const CreateError&) {
        if (attempt >= 16 || !std::filesystem::exists(std::filesystem::symlink_status(temp_path_)))
          throw;
      }
    }
  }
  PendingArchive(const PendingArchive&) = delete;
  PendingArchive& operator=(const PendingArchive&) = delete;
  ~PendingArchive() {
    if (!committed_) {
      file_ = File();
      RemoveQuietly(temp_path_);
    }
  }

  File& file() { return file_; }

  void Commit() {
    file_.Sync();
    file_.Close();
    ReplaceFile(temp_path_, final_path_);
    committed_ = true;
  }

 private:
  std::filesystem::path final_path_;
  std::filesystem::path temp_path_;
  File file_;
  bool committed_ = false;
};

// Written data is handed to the disk in steps of this size while the copy
// goes on, so that the final flush does not start from nothing.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{16} << 20;

// Members up to this size go through OutputBuffer.
constexpr std::uint64_t kSmallMember = std::uint64_t{64} << 10;

// Longest run of small members read into one block.
constexpr std::size_t kRunBytes = std::size_t{1} << 20;
// Runs with fewer members are read on one thread.
constexpr std::size_t kMinMembersToShare = 32;

PackError TooLarge(const std::filesystem::path& source_path) {
  return PackError(
      "File \"" + ExpandedPath(source_path) + "\" is too large for a MAF archive (2 GiB or more)",
      source_path);
}

PackError Changed(const std::filesystem::path& source_path) {
  return PackError(
      "File \"" + ExpandedPath(source_path) + "\" changed its size while it was being packed",
      source_path);
}

// Reads exactly `size` bytes of the source at `source_path` into `out`.
// Exactly the measured size is taken whatever happens to the source
// meanwhile, so the archive always matches its directory.
void ReadSmallMember(const std::filesystem::path& source_path, std::size_t size, char* out) {
  File source = File::OpenForReading(source_path, FileRole::kSource);
  if (source.opened_size() != size) throw Changed(source_path);
  if (source.ReadAt(0, out, size) != size) throw Changed(source_path);
}

void Report(const ProgressCallback& progress, std::uint64_t done, std::uint64_t total,
            std::string_view current) {
  if (progress && !progress(done, total, current)) throw Cancelled();
}

// The writer for any list whose entries convert to paths.
template <typename List>
void Write(const std::filesystem::path& archive_path, const List& path_list,
           const ProgressCallback& progress) {
  const std::uint64_t count = path_list.size();
  if (DataStart(count) > static_cast<std::uint64_t>(kMaxInt32)) {
    throw PackError("Too many files for one MAF archive: " + std::to_string(count), archive_path);
  }

  // Measure every source before anything is written, so that a source that
  // is missing or too large leaves the disk as it was.
  std::vector<std::int32_t> sizes;
  sizes.reserve(path_list.size());
  std::uint64_t position = DataStart(count);
  for (const auto& entry : path_list) {
    const std::filesystem::path source_path(entry);
    const std::uint64_t size = MeasureSource(source_path);
    if (size > static_cast<std::uint64_t>(kMaxInt32)) {
      throw TooLarge(source_path);
    }
    if (position > static_cast<std::uint64_t>(kMaxInt32) || position + size > kMaxArchiveDataEnd) {
      throw PackError(
          "The archive would grow beyond 2 GiB at file \"" + ExpandedPath(source_path) + "\"",
          source_path);
    }
    sizes.push_back(static_cast<std::int32_t>(size));
    position += size;
  }
  const std::uint64_t total = position - DataStart(count);

  PendingArchive archive(archive_path);
  File& out = archive.file();

  unsigned char count_bytes[kCountSize];
  EncodeInt32(static_cast<std::int32_t>(count), count_bytes);
  out.Write(count_bytes, kCountSize);

  {
    std::unique_ptr<unsigned char[]> block(
        new unsigned char[std::min<std::size_t>(count, kRecordsPerWrite) * kRecordSize + 1]);
    std::uint64_t offset = DataStart(count);
    for (std::size_t first = 0; first < count; first += kRecordsPerWrite) {
      const std::size_t records = std::min<std::size_t>(count - first, kRecordsPerWrite);
      for (std::size_t i = 0; i < records; ++i) {
        TFileNfo record;
        record.fn = EncodeName(PathToUtf16(std::filesystem::path(path_list[first + i])));
        record.size = sizes[first + i];
        record.offset = static_cast<std::int32_t>(offset);
        offset += static_cast<std::uint64_t>(record.size);
        EncodeRecord(record, block.get() + i * kRecordSize);
      }
      out.Write(block.get(), records * kRecordSize);
    }
  }

  // Small members are gathered in one buffer and written together; large
  // ones are copied by the kernel straight from the source.
  std::uint64_t done = 0;
  std::uint64_t written_back = 0;  // data bytes handed to the disk so far
  const auto write_back = [&] {
    if (done - written_back >= kWriteBackStep) {
      out.StartWriteBack(DataStart(count) + written_back, done - written_back);
      written_back = done;
    }
  };
  std::unique_ptr<char[]> block;
  for (std::size_t i = 0; i < count;) {
    const auto expected = static_cast<std::uint64_t>(sizes[i]);
    if (expected <= kSmallMember) {
      // A run of small members goes into one block, read by two threads
      // when it is long (opening and reading many small files costs system
      // calls, not bandwidth), then written in one go.
      std::size_t end = i;
      std::size_t bytes = 0;
      std::vector<std::size_t> starts;
      while (end < count && static_cast<std::uint64_t>(sizes[end]) <= kSmallMember &&
             bytes + static_cast<std::size_t>(sizes[end]) <= kRunBytes) {
        starts.push_back(bytes);
        bytes += static_cast<std::size_t>(sizes[end]);
        ++end;
      }
      if (progress) {
        for (std::size_t k = i; k < end; ++k) {
          Report(progress, done + starts[k - i], total,
                 PathUtf8(std::filesystem::path(path_list[k])));
        }
      }
      if (!block) block = std::make_unique<char[]>(kRunBytes);
      const auto read_range = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
          ReadSmallMember(std::filesystem::path(path_list[k]), static_cast<std::size_t>(sizes[k]),
                          block.get() + starts[k - i]);
        }
      };
      if (end - i < kMinMembersToShare) {
        read_range(i, end);
      } else {
        // The later half on a helper thread; a failure there counts only
        // when the earlier half went through, so the first failing file in
        // list order is the one reported.
        const std::size_t middle = i + (end - i) / 2;
        std::exception_ptr later_failure;
        std::thread helper([&] {
          try {
            read_range(middle, end);
          } catch (...) {
            later_failure = std::current_exception();
          }
        });
        std::exception_ptr earlier_failure;
        try {
          read_range(i, middle);
        } catch (...) {
          earlier_failure = std::current_exception();
        }
        helper.join();
        if (earlier_failure) std::rethrow_exception(earlier_failure);
        if (later_failure) std::rethrow_exception(later_failure);
      }
      out.Write(block.get(), bytes);
      done += bytes;
      write_back();
      i = end;
      continue;
    }

    const std::filesystem::path source_path(path_list[i]);
    const std::string name = progress ? PathUtf8(source_path) : std::string();
    Report(progress, done, total, name);
    File source = File::OpenForReading(source_path, FileRole::kSource);
    if (source.opened_size() != expected) throw Changed(source_path);
    std::uint64_t copied = 0;
    while (copied < expected) {
      const std::uint64_t step = std::min(expected - copied, kProgressStep);
      const std::uint64_t got = out.AppendFrom(source, copied, step);
      copied += got;
      done += got;
      if (got < step) throw Changed(source_path);
      write_back();
      if (copied < expected) Report(progress, done, total, name);
    }
    ++i;
  }
  Report(progress, done, total, {});
  archive.Commit();
}

}  // namespace

std::uint64_t MeasureFileToPack(const std::filesystem::path& path) {
  const std::uint64_t size = File::OpenForReading(path, FileRole::kArchive).opened_size();
  if (size > static_cast<std::uint64_t>(kMaxInt32)) throw TooLarge(path);
  return size;
}

void WriteArchive(const std::filesystem::path& archive_path, const PathList& path_list,
                  const ProgressCallback& progress) {
  Write(archive_path, path_list, progress);
}

void WriteArchiveNative(const std::filesystem::path& archive_path, const NativePathList& path_list,
                        const ProgressCallback& progress) {
  Write(archive_path, path_list, progress);
}

}  // namespace maf
