#include "maf/writer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/format.h"
#include "maf/names.h"
#include "maf/stored_name.h"
#include "operations/writer_private.h"
#include "system/file_io.h"
#include "system/pending_file.h"

namespace maf {
namespace {

// Directory records encoded per write.
constexpr std::size_t kRecordsPerWrite = 1024;
// Longest copy between two progress reports.
constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;
// Written data is handed to the disk in steps of this size while the copy
// goes on, so that the final flush does not start from nothing.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{16} << 20;
// Members up to this size are gathered into runs read into one block.
constexpr std::uint64_t kSmallMember = std::uint64_t{64} << 10;
// Longest run of small members read into one block.
constexpr std::size_t kRunBytes = std::size_t{1} << 20;
// Runs with fewer members are read on one thread.
constexpr std::size_t kMinMembersToShare = 32;

void Report(const ProgressCallback& progress, std::uint64_t done, std::uint64_t total,
            std::string_view current) {
  if (progress && !progress(done, total, current)) throw Cancelled();
}

// The writer for any list whose entries convert to paths, after the
// members kept from an old archive, if any.
template <typename List>
class ArchiveWriter {
 public:
  ArchiveWriter(const List& path_list, const WriteOptions& options)
      : path_list_(path_list),
        progress_(options.progress),
        notice_(options.notice),
        code_page_(options.code_page),
        file_names_(options.file_names) {}

  // Members to copy from `old_archive` before the files of the list; the
  // archive replaced must still be `old_identity` when the new one is put
  // in its place.
  void Keep(File old_archive, const FileIdentity& old_identity, std::vector<KeptMember> kept) {
    old_ = std::move(old_archive);
    old_identity_ = old_identity;
    kept_ = std::move(kept);
  }

  void Write(const std::filesystem::path& archive_path) {
    MeasureSources(archive_path);
    // A link is followed: the file it leads to is replaced, beside itself,
    // and the link stays.
    const std::filesystem::path target = ResolveOutputPath(archive_path);
    const std::filesystem::path parent = target.parent_path();
    Folder folder(parent.empty() ? std::filesystem::path(".") : parent, target);
    const std::string name = NameInFolder(target.filename());
    const std::string stem = TemporaryStem(name);
    for (const std::string& leftover : folder.RemoveLeftovers(stem)) {
      if (notice_) notice_(LeftoverRemovedNotice(folder.path() / Utf8ToPath(leftover)));
    }
    // A writer that replaces a file whole waits for an editor at work on
    // it, as another editor would, and holds its lock until its own
    // archive is in place.
    if (!old_identity_) old_ = File::LockForReplacing(target);
    PendingFile archive(folder, stem, name);
    out_ = &archive.file();
    WriteDirectory();
    for (std::size_t i = 0; i < count_;) {
      if (!FromFile(i)) {
        i = CopyKeptRun(i);
      } else {
        i = static_cast<std::uint64_t>(sizes_[i]) <= kSmallMember ? CopySmallRun(i)
                                                                  : CopyLargeMember(i);
      }
    }
    Report(progress_, done_, total_, {});
    // The old archive stays open, and its lock held, until the new one is
    // in place, except where an open file stands in the way of its
    // replacement; the check below then still catches any change made
    // meanwhile to an archive being edited.
    if (!kReplacesOpenFiles) old_ = File();
    if (old_identity_ && folder.IdentityOf(name) != old_identity_) {
      throw ArchiveChangedError(archive_path);
    }
    archive.CommitReplacing(name);
    old_ = File();
  }

 private:
  // The file of member `i`, a kept member with a source of its own or a
  // file of the list: absolute, with "." and ".." resolved as AbsolutePath
  // does, so that the name stored is the file's own and the file read is
  // the one that name names.
  std::filesystem::path Source(std::size_t i) const {
    if (i < kept_.size()) return kept_[i].source;
    return AbsolutePath(std::filesystem::path(path_list_[i - kept_.size()]));
  }

  // True when the data of member `i` is read from a file rather than copied
  // from the old archive.
  bool FromFile(std::size_t i) const { return i >= kept_.size() || !kept_[i].source.empty(); }

  // The path stored for member `i`, the file `source` of the list: its own,
  // or with the file name the options give it in place of its last part.
  std::u16string StoredPath(std::size_t i, const std::filesystem::path& source) const {
    std::u16string path = PathToUtf16(source);
    const std::size_t item = i - kept_.size();
    if (item < file_names_.size() && !file_names_[item].empty()) {
      path.resize(path.size() - DisplayName(path).size());
      path += file_names_[item];
    }
    return path;
  }

  // Measures every source before anything is written, so that a source that
  // is missing, not a file or too large leaves the disk as it was.
  void MeasureSources(const std::filesystem::path& archive_path) {
    count_ = kept_.size() + path_list_.size();
    if (DataStart(count_) > static_cast<std::uint64_t>(kMaxInt32)) {
      throw TooManyFilesError(archive_path, count_);
    }
    sizes_.reserve(count_);
    std::uint64_t position = DataStart(count_);
    for (std::size_t i = 0; i < count_; ++i) {
      if (!FromFile(i)) {
        const KeptMember& member = kept_[i];
        const auto size = static_cast<std::uint64_t>(member.size);
        if (position + size > kMaxArchiveDataEnd) {
          throw ArchiveTooLargeAtMemberError(NameToUtf8(member.name, code_page_));
        }
        sizes_.push_back(member.size);
        position += size;
        continue;
      }
      const std::filesystem::path source_path = Source(i);
      const std::uint64_t size = MeasureSource(source_path);
      if (size > static_cast<std::uint64_t>(kMaxInt32)) throw SourceTooLargeError(source_path);
      if (position > static_cast<std::uint64_t>(kMaxInt32) ||
          position + size > kMaxArchiveDataEnd) {
        throw ArchiveTooLargeError(source_path);
      }
      sizes_.push_back(static_cast<std::int32_t>(size));
      position += size;
    }
    total_ = position - DataStart(count_);
  }

  void WriteDirectory() {
    unsigned char count_bytes[kCountSize];
    EncodeInt32(static_cast<std::int32_t>(count_), count_bytes);
    out_->Write(count_bytes, kCountSize);

    std::unique_ptr<unsigned char[]> block(
        new unsigned char[std::min<std::size_t>(count_, kRecordsPerWrite) * kRecordSize + 1]);
    std::uint64_t offset = DataStart(count_);
    for (std::size_t first = 0; first < count_; first += kRecordsPerWrite) {
      const std::size_t records = std::min<std::size_t>(count_ - first, kRecordsPerWrite);
      for (std::size_t i = 0; i < records; ++i) {
        TFileNfo record;
        if (first + i < kept_.size()) {
          record.fn = kept_[first + i].name;
        } else {
          const std::filesystem::path source = Source(first + i);
          const std::u16string path = StoredPath(first + i, source);
          StoredName stored = MakeStoredName(path, code_page_);
          if (notice_) Notice(first + i, source, path, stored);
          record.fn = std::move(stored.bytes);
        }
        record.size = sizes_[first + i];
        record.offset = static_cast<std::int32_t>(offset);
        offset += static_cast<std::uint64_t>(record.size);
        EncodeRecord(record, block.get() + i * kRecordSize);
      }
      out_->Write(block.get(), records * kRecordSize);
    }
  }

  // Tells of a name that had to be shortened or that the code page cannot
  // hold as it is, and of such a name that an earlier member has too (an
  // earlier file of the list, or a kept member): members of one name
  // cannot be told apart once packed.
  void Notice(std::size_t i, const std::filesystem::path& source, const std::u16string& path,
              const StoredName& stored) {
    const std::string stored_text = NameToUtf8(stored.bytes, code_page_);
    if (stored.shortened) {
      notice_("Name of \"" + Utf16ToUtf8(path) + "\" is longer than 255 bytes; stored as \"" +
              stored_text + "\"");
    } else if (stored.changed) {
      notice_(NameChangedNotice(source, stored_text, code_page_.Name()));
    }
    if (i == kept_.size()) {
      for (std::size_t k = 0; k < kept_.size(); ++k)
        members_by_name_.emplace(HashOf(kept_[k].name), k);
    }
    const std::size_t hash = HashOf(stored.bytes);
    const auto [begin, end] = members_by_name_.equal_range(hash);
    for (auto it = begin; it != end; ++it) {
      const std::size_t earlier = it->second;
      // The same file again is stored again, as asked; only a name that
      // stands for more than one file is told of.
      if (earlier < kept_.size()) {
        if (kept_[earlier].name != stored.bytes) continue;
        if (stored.changed || stored.shortened)
          notice_(SameNameAsMemberNotice(source, stored_text));
        return;
      }
      const std::filesystem::path earlier_source = Source(earlier);
      if (MakeStoredName(StoredPath(earlier, earlier_source), code_page_).bytes != stored.bytes) {
        continue;
      }
      if (earlier_source != source)
        notice_(SameStoredNameNotice(source, earlier_source, stored_text));
      return;
    }
    members_by_name_.emplace(hash, i);
  }

  static std::size_t HashOf(const std::string& name) { return std::hash<std::string>{}(name); }

  // Reads exactly the measured size of the small source `i` into `out`,
  // whatever happens to the source meanwhile, so the archive always matches
  // its directory; a source that now holds more or less is refused.
  void ReadSmallMember(std::size_t i, char* out) const {
    const std::filesystem::path source_path = Source(i);
    File source = File::OpenForReading(source_path, FileRole::kSource);
    const auto size = static_cast<std::size_t>(sizes_[i]);
    if (source.opened_size() != size || !source.ReadWhole(out, size)) {
      throw SourceChangedError(source_path);
    }
  }

  // Copies the run of small members that starts at `first` through one
  // block, read by two threads when it is long (opening and reading many
  // small files costs system calls, not bandwidth), then written in one go.
  // Returns the member after the run.
  std::size_t CopySmallRun(std::size_t first) {
    std::size_t end = first;
    std::size_t bytes = 0;
    std::vector<std::size_t> starts;
    while (end < count_ && FromFile(end) &&
           static_cast<std::uint64_t>(sizes_[end]) <= kSmallMember &&
           bytes + static_cast<std::size_t>(sizes_[end]) <= kRunBytes) {
      starts.push_back(bytes);
      bytes += static_cast<std::size_t>(sizes_[end]);
      ++end;
    }
    if (progress_) {
      for (std::size_t k = first; k < end; ++k) {
        Report(progress_, done_ + starts[k - first], total_, PathToUtf8(Source(k)));
      }
    }
    if (!block_) block_ = std::make_unique<char[]>(kRunBytes);
    const auto read_range = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) ReadSmallMember(k, block_.get() + starts[k - first]);
    };
    if (end - first < kMinMembersToShare) {
      read_range(first, end);
    } else {
      // The later half on a helper thread; a failure there counts only when
      // the earlier half went through, so the first failing file in list
      // order is the one reported.
      const std::size_t middle = first + (end - first) / 2;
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
        read_range(first, middle);
      } catch (...) {
        earlier_failure = std::current_exception();
      }
      helper.join();
      if (earlier_failure) std::rethrow_exception(earlier_failure);
      if (later_failure) std::rethrow_exception(later_failure);
    }
    out_->Write(block_.get(), bytes);
    done_ += bytes;
    WriteBack();
    return end;
  }

  // Copies the run of kept members that starts at `first` and whose data
  // lies back to back in the old archive with the kernel's copy, in one
  // piece however many members it holds. Returns the member after the run.
  std::size_t CopyKeptRun(std::size_t first) {
    std::size_t end = first + 1;
    while (end < kept_.size() && !FromFile(end) &&
           kept_[end].offset ==
               kept_[end - 1].offset + static_cast<std::uint64_t>(sizes_[end - 1])) {
      ++end;
    }
    std::uint64_t bytes = 0;
    for (std::size_t k = first; k < end; ++k) bytes += static_cast<std::uint64_t>(sizes_[k]);
    // The member in hand, for progress: the one whose data the copy has
    // reached.
    std::size_t current = first;
    std::uint64_t current_end = static_cast<std::uint64_t>(sizes_[first]);
    const auto report = [&](std::uint64_t copied) {
      if (!progress_) return;
      while (current + 1 < end && copied >= current_end) {
        ++current;
        current_end += static_cast<std::uint64_t>(sizes_[current]);
      }
      Report(progress_, done_, total_, NameToUtf8(kept_[current].name, code_page_));
    };
    report(0);
    std::uint64_t copied = 0;
    while (copied < bytes) {
      const std::uint64_t step = std::min(bytes - copied, kProgressStep);
      const std::uint64_t got = out_->AppendFrom(old_, kept_[first].offset + copied, step);
      copied += got;
      done_ += got;
      if (got < step) throw ReadError(old_.path());
      WriteBack();
      if (copied < bytes) report(copied);
    }
    return end;
  }

  // Copies the large member `i` with the kernel's copy, straight from the
  // source; the source must end where it was measured to end.
  std::size_t CopyLargeMember(std::size_t i) {
    const std::filesystem::path source_path = Source(i);
    const auto expected = static_cast<std::uint64_t>(sizes_[i]);
    const std::string name = progress_ ? PathToUtf8(source_path) : std::string();
    Report(progress_, done_, total_, name);
    File source = File::OpenForReading(source_path, FileRole::kSource);
    if (source.opened_size() != expected) throw SourceChangedError(source_path);
    std::uint64_t copied = 0;
    while (copied < expected) {
      const std::uint64_t step = std::min(expected - copied, kProgressStep);
      const std::uint64_t got = out_->AppendFrom(source, copied, step);
      copied += got;
      done_ += got;
      if (got < step) throw SourceChangedError(source_path);
      WriteBack();
      if (copied < expected) Report(progress_, done_, total_, name);
    }
    if (!source.EndsAt(expected)) throw SourceChangedError(source_path);
    return i + 1;
  }

  void WriteBack() {
    if (done_ - written_back_ >= kWriteBackStep) {
      out_->StartWriteBack(DataStart(count_) + written_back_, done_ - written_back_);
      written_back_ = done_;
    }
  }

  const List& path_list_;
  const ProgressCallback& progress_;
  const NoticeCallback& notice_;
  const CodePage code_page_;
  const std::vector<std::u16string>& file_names_;
  File old_;
  std::optional<FileIdentity> old_identity_;  // set for an edit
  std::vector<KeptMember> kept_;
  std::size_t count_ = 0;
  std::vector<std::int32_t> sizes_;
  std::uint64_t total_ = 0;
  File* out_ = nullptr;
  std::uint64_t done_ = 0;
  std::uint64_t written_back_ = 0;  // data bytes handed to the disk so far
  std::unique_ptr<char[]> block_;
  // The members by the hash of their stored names, the first of each name
  // only, for notices: hashes rather than names, to keep long lists small.
  std::unordered_multimap<std::size_t, std::size_t> members_by_name_;
};

WriteOptions Options(const ProgressCallback& progress, const NoticeCallback& notice) {
  WriteOptions options;
  options.progress = progress;
  options.notice = notice;
  return options;
}

}  // namespace

std::uint64_t MeasureFileToPack(const std::filesystem::path& path) {
  File file = File::OpenForReading(path, FileRole::kArchive);
  // A pipe, a device or a folder is refused now with the writer's own
  // message rather than when packing.
  const std::uint64_t size = MeasureSource(path);
  if (size > static_cast<std::uint64_t>(kMaxInt32)) throw SourceTooLargeError(path);
  return size;
}

void WriteArchive(const std::filesystem::path& archive_path, const PathList& path_list,
                  const ProgressCallback& progress, const NoticeCallback& notice) {
  WriteArchive(archive_path, path_list, Options(progress, notice));
}

void WriteArchiveNative(const std::filesystem::path& archive_path, const NativePathList& path_list,
                        const ProgressCallback& progress, const NoticeCallback& notice) {
  WriteArchiveNative(archive_path, path_list, Options(progress, notice));
}

void WriteArchive(const std::filesystem::path& archive_path, const PathList& path_list,
                  const WriteOptions& options) {
  ArchiveWriter<PathList>(path_list, options).Write(archive_path);
}

void WriteArchiveNative(const std::filesystem::path& archive_path, const NativePathList& path_list,
                        const WriteOptions& options) {
  ArchiveWriter<NativePathList>(path_list, options).Write(archive_path);
}

void BuildArchive(const std::filesystem::path& archive_path, File old_archive,
                  const FileIdentity& old_identity, std::vector<KeptMember> kept,
                  const PathList& added, const WriteOptions& options) {
  ArchiveWriter<PathList> writer(added, options);
  writer.Keep(std::move(old_archive), old_identity, std::move(kept));
  writer.Write(archive_path);
}

}  // namespace maf
