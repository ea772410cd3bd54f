#include "maf/extract.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/names.h"
#include "maf/numbered_names.h"
#include "maf/reader.h"
#include "system/pending_file.h"

namespace maf {
namespace {

constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;
// The pieces ReadMemberData hands over.
constexpr std::uint64_t kMemberDataPiece = std::uint64_t{1} << 20;
// Members up to this size are made ahead (MadeAhead), written from a block
// of the archive read ahead, so that a run of small members costs one read
// rather than one kernel copy each.
constexpr std::uint64_t kSmallMember = std::uint64_t{64} << 10;
constexpr std::size_t kReadAhead = std::size_t{1} << 20;

// A block of the archive's bytes read ahead for small members.
class ReadAhead {
 public:
  // The `size` bytes at `offset` (lying inside the archive), from the block
  // when it holds them, otherwise from a new block starting there.
  const char* Get(File& archive, std::uint64_t archive_size, std::uint64_t offset,
                  std::size_t size) {
    if (offset >= start_ && offset - start_ + size <= length_) {
      return buffer_.get() + (offset - start_);
    }
    if (!buffer_) buffer_ = std::make_unique<char[]>(kReadAhead);
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, archive_size - offset));
    length_ = archive.ReadAt(offset, buffer_.get(), std::max(want, size));
    start_ = offset;
    if (length_ < size) throw ReadError(archive.path());
    return buffer_.get();
  }

 private:
  std::unique_ptr<char[]> buffer_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

// Writes the data of `member` into `folder` under `name`, numbered when
// that name is taken; returns the path written. The bytes go to a pending
// file named only when complete, so that a failure, a cancel or a killed
// process never leaves a short file under a member's name. The data is
// copied by the kernel where it can (copy_file_range), in steps that let
// `progress` follow and stop it.
std::filesystem::path ExtractMember(File& archive, std::uint64_t archive_size,
                                    const TFileNfo& member, const std::string& name, Folder& folder,
                                    NumberedNames& names, const ProgressCallback& progress) {
  CheckMemberData(member, archive_size, archive.path());
  const auto size = static_cast<std::uint64_t>(member.size);
  const auto offset = static_cast<std::uint64_t>(member.offset);

  PendingFile pending(folder, ".maf", name);
  std::uint64_t done = 0;
  while (done < size) {
    if (progress && !progress(done, size, name)) throw Cancelled();
    const std::uint64_t step = std::min(size - done, kProgressStep);
    const std::uint64_t got = pending.file().AppendFrom(archive, offset + done, step);
    if (got < step) throw ReadError(archive.path());
    done += got;
  }
  if (progress && !progress(done, size, name)) throw Cancelled();
  const std::string written =
      names.Take(name, [&](const std::string& candidate) { return pending.CommitNew(candidate); });
  return folder.path() / Utf8ToPath(written);
}

// Small members made ahead on a helper thread. Creating a small file costs
// four system calls and little else: the unnamed file's create and the
// write of its bytes happen on the helper, while the caller names the
// files made before and closes them, so that the two halves run at once.
// Files are named by the caller in member order, so that numbered names
// come out as they would one member at a time, and nothing is named that
// the caller has not taken: files made and never taken (after a failure or
// a cancel) are discarded, and being unnamed leave nothing behind.
class MadeAhead {
 public:
  // What the caller queues and then takes back made.
  struct Job {
    Folder* folder = nullptr;
    NumberedNames* names = nullptr;
    std::string name;
    std::uint64_t offset = 0;
    std::size_t size = 0;
    std::optional<PendingFile> made;
    std::exception_ptr error;
  };

  MadeAhead(File& archive, std::uint64_t archive_size)
      : archive_(archive), archive_size_(archive_size), jobs_(new Job[kAhead]) {}
  MadeAhead(const MadeAhead&) = delete;
  MadeAhead& operator=(const MadeAhead&) = delete;
  ~MadeAhead() {
    if (helper_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      helper_wakes_.notify_one();
      helper_.join();
    }
  }

  bool empty() const { return taken_ == submitted_; }
  bool full() const { return submitted_ - taken_ == kAhead; }

  // Queues the making of `size` bytes at `offset` (inside the archive) as a
  // pending file in `folder`, to be named from `name` later. Not when full().
  void Queue(Folder& folder, NumberedNames& names, std::string name, std::uint64_t offset,
             std::size_t size) {
    Job& job = jobs_[submitted_ % kAhead];
    job.folder = &folder;
    job.names = &names;
    job.name = std::move(name);
    job.offset = offset;
    job.size = size;
    if (!helper_.joinable() && !alone_) {
      try {
        helper_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        // No thread to be had: each file is made here, when queued.
        alone_ = true;
      }
    }
    ++submitted_;
    if (alone_) {
      Make(job, read_ahead_);
      made_.store(submitted_, std::memory_order_release);
      return;
    }
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queued_ = submitted_;
      wake = helper_waiting_;
    }
    if (wake) helper_wakes_.notify_one();
  }

  // The oldest job queued, once made: its file, or in `error` why it could
  // not be made. Not when empty(); Pop() it when done with it.
  Job& Oldest() {
    if (made_.load(std::memory_order_acquire) <= taken_) {
      // Waits for a batch rather than for one file, so that the helper
      // wakes this thread once a batch instead of once a file.
      std::unique_lock<std::mutex> lock(mutex_);
      wake_at_ = std::min(submitted_, taken_ + kBatch);
      caller_waiting_ = true;
      caller_wakes_.wait(lock, [&] { return made_.load(std::memory_order_relaxed) >= wake_at_; });
      caller_waiting_ = false;
    }
    return jobs_[taken_ % kAhead];
  }

  void Pop() {
    Job& job = jobs_[taken_ % kAhead];
    job.made.reset();
    job.error = nullptr;
    ++taken_;
  }

 private:
  static constexpr std::uint64_t kAhead = 64;
  static constexpr std::uint64_t kBatch = 16;

  void Make(Job& job, ReadAhead& read_ahead) {
    try {
      job.made.emplace(*job.folder, ".maf", job.name);
      if (job.size > 0) {
        job.made->file().Write(read_ahead.Get(archive_, archive_size_, job.offset, job.size),
                               job.size);
      }
    } catch (...) {
      job.made.reset();
      job.error = std::current_exception();
    }
  }

  // The helper thread: makes the jobs queued, in order, until stopped.
  void Run() {
    ReadAhead read_ahead;
    for (std::uint64_t next = 0;; ++next) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        helper_waiting_ = true;
        helper_wakes_.wait(lock, [&] { return stop_ || queued_ > next; });
        helper_waiting_ = false;
        if (stop_) return;
      }
      Make(jobs_[next % kAhead], read_ahead);
      bool wake;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        made_.store(next + 1, std::memory_order_release);
        wake = caller_waiting_ && next + 1 >= wake_at_;
      }
      if (wake) caller_wakes_.notify_one();
    }
  }

  File& archive_;
  const std::uint64_t archive_size_;
  std::unique_ptr<Job[]> jobs_;
  // Counted by the caller only.
  std::uint64_t submitted_ = 0;
  std::uint64_t taken_ = 0;
  bool alone_ = false;    // no helper thread could be started
  ReadAhead read_ahead_;  // used alone only
  // Shared with the helper, under the mutex: jobs queued, the count of jobs
  // made at which the waiting caller wants waking, and who waits. Jobs made
  // is also read without it, to see whether the oldest is ready.
  std::mutex mutex_;
  std::condition_variable helper_wakes_;
  std::condition_variable caller_wakes_;
  std::uint64_t queued_ = 0;
  std::uint64_t wake_at_ = 0;
  bool helper_waiting_ = false;
  bool caller_waiting_ = false;
  bool stop_ = false;
  std::atomic<std::uint64_t> made_{0};
  std::thread helper_;
};

// The folders below the destination that members with full paths go into.
// The folders of the member in hand stay open, each opened beneath the one
// before, so that the next member of the same folder opens nothing; the
// folder chosen for each wanted name is remembered, so that members that
// share a folder share it also when its name had to be numbered.
class FolderTree {
 public:
  explicit FolderTree(Folder& root) : root_(root) {}

  // The folder for the path `wanted` (folder names below the root), and the
  // files already named in it.
  Folder& Open(std::span<const std::string> wanted) {
    std::size_t same = 0;
    while (same < wanted.size() && same < wanted_.size() && wanted[same] == wanted_[same]) ++same;
    wanted_.resize(same);
    open_.resize(same);
    keys_.resize(same);
    for (std::size_t k = same; k < wanted.size(); ++k) {
      Folder& parent = k == 0 ? root_ : *open_[k - 1];
      const std::string parent_key = k == 0 ? std::string() : keys_[k - 1];
      std::string& chosen = chosen_[parent_key + '/' + wanted[k]];
      std::unique_ptr<Folder> folder;
      if (!chosen.empty()) folder = parent.OpenSubfolder(chosen);
      for (int n = 1; !folder; ++n) {
        chosen = n == 1 ? wanted[k] : NumberedName(wanted[k], n);
        const bool existed = parent.Exists(chosen);
        folder = parent.OpenSubfolder(chosen);
        if (folder && !existed) created_.push_back(folder->path());
      }
      wanted_.push_back(wanted[k]);
      keys_.push_back(parent_key + '/' + chosen);
      open_.push_back(std::move(folder));
    }
    return wanted.empty() ? root_ : *open_.back();
  }

  // Whether `wanted` is the path opened last, for which Open() opens,
  // creates and closes nothing.
  bool IsOpen(std::span<const std::string> wanted) const {
    return std::equal(wanted.begin(), wanted.end(), wanted_.begin(), wanted_.end());
  }

  NumberedNames& NamesIn(std::span<const std::string> wanted) {
    return names_[wanted.empty() ? std::string() : keys_[wanted.size() - 1]];
  }

  // Closes the folders held open and removes those this tree created that
  // are empty, the deepest first: on the way out of a failure or a cancel,
  // so that a member that never came leaves no folders for it behind.
  void RemoveEmptyCreated() noexcept {
    open_.clear();
    wanted_.clear();
    keys_.clear();
    for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder) {
      RemoveIfEmptyFolder(*folder);
    }
  }

 private:
  // Removes `path` when it is a folder with nothing in it, never anything
  // else.
  static void RemoveIfEmptyFolder(const std::filesystem::path& path) noexcept {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error)) &&
        std::filesystem::is_empty(path, error) && !error) {
      std::filesystem::remove(path, error);
    }
  }

  Folder& root_;
  std::vector<std::string> wanted_;
  std::vector<std::unique_ptr<Folder>> open_;
  std::vector<std::string> keys_;  // "/a/b (2)": the folders' names as created
  std::unordered_map<std::string, std::string> chosen_;  // parent key + "/" + wanted -> name
  std::unordered_map<std::string, NumberedNames> names_;
  std::vector<std::filesystem::path> created_;  // in the order created
};

// Calls FolderTree::RemoveEmptyCreated when it goes while an exception
// leaves.
class RemoveEmptyOnFailure {
 public:
  explicit RemoveEmptyOnFailure(FolderTree& tree) : tree_(tree) {}
  RemoveEmptyOnFailure(const RemoveEmptyOnFailure&) = delete;
  RemoveEmptyOnFailure& operator=(const RemoveEmptyOnFailure&) = delete;
  ~RemoveEmptyOnFailure() {
    if (std::uncaught_exceptions() > exceptions_) tree_.RemoveEmptyCreated();
  }

 private:
  FolderTree& tree_;
  const int exceptions_ = std::uncaught_exceptions();
};

// A directory the caller holds whole.
class HeldDirectory {
 public:
  explicit HeldDirectory(const std::vector<TFileNfo>& entries) : entries_(entries) {}
  // Throws std::out_of_range when `i` is not a member's.
  std::int32_t SizeOf(std::size_t i) const { return entries_.at(i).size; }
  const TFileNfo& Get(std::size_t i) { return entries_[i]; }

 private:
  const std::vector<TFileNfo>& entries_;
};

// A directory of which extraction keeps only the places (8 bytes a
// member); each member's name is read back from the archive when the
// member comes, with the records after it, so that the names of a million
// members are never all in memory at once. The size and offset used are
// the places', which the overlap check saw.
class DirectoryOnDisk {
 public:
  DirectoryOnDisk(FileSource& source, const std::filesystem::path& archive,
                  std::vector<MemberPlace> places)
      : source_(source), archive_(archive), places_(std::move(places)) {}

  std::int32_t SizeOf(std::size_t i) const { return places_.at(i).size; }

  const TFileNfo& Get(std::size_t i) {
    if (i < first_ || i >= first_ + count_) {
      count_ = std::min(kRecordsPerBlock, places_.size() - i);
      const std::size_t bytes = count_ * kRecordSize;
      if (!block_) block_ = std::make_unique<unsigned char[]>(kRecordsPerBlock * kRecordSize);
      if (source_.ReadAt(kCountSize + std::uint64_t{kRecordSize} * i, block_.get(), bytes) !=
          bytes) {
        throw ReadError(archive_);
      }
      first_ = i;
    }
    entry_ = DecodeRecord(block_.get() + (i - first_) * kRecordSize);
    entry_.size = places_[i].size;
    entry_.offset = places_[i].offset;
    return entry_;
  }

 private:
  // Records read at a time: few reads in directory order, little waste
  // in any other.
  static constexpr std::size_t kRecordsPerBlock = 64;

  FileSource& source_;
  const std::filesystem::path& archive_;
  std::vector<MemberPlace> places_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  TFileNfo entry_;
};

template <typename Directory>
std::size_t ExtractFrom(FileSource& source, Directory& directory,
                        const std::vector<std::size_t>& indices,
                        const std::filesystem::path& destination, const ExtractOptions& options) {
  const std::uint64_t archive_size = source.Size();
  std::uint64_t total = 0;
  for (const std::size_t index : indices)
    total += static_cast<std::uint64_t>(std::max(directory.SizeOf(index), 0));

  Folder folder(destination);
  FolderTree tree(folder);
  // Goes after the files made ahead, which leave nothing of themselves.
  RemoveEmptyOnFailure cleanup(tree);
  MadeAhead ahead(detail::FileOf(source), archive_size);
  std::uint64_t finished = 0;  // bytes of the files named
  bool naming = false;
  // Names the oldest small member made ahead and closes it. A small member
  // has one report, once made and before it is named, so that reports never
  // go back; a cancel there leaves nothing of it.
  const auto name_oldest = [&] {
    naming = true;
    MadeAhead::Job& job = ahead.Oldest();
    if (job.error) std::rethrow_exception(job.error);
    if (options.progress && !options.progress(finished + job.size, total, job.name)) {
      throw Cancelled();
    }
    PendingFile& made = *job.made;
    const std::string written = job.names->Take(
        job.name, [&](const std::string& candidate) { return made.CommitNew(candidate); });
    finished += job.size;
    Folder& written_in = *job.folder;
    ahead.Pop();
    naming = false;
    if (options.written) options.written(written_in.path() / Utf8ToPath(written));
  };
  const auto name_all = [&] {
    while (!ahead.empty()) name_oldest();
  };
  try {
    for (const std::size_t index : indices) {
      const TFileNfo& entry = directory.Get(index);
      // Checked here too, where the member's position is known for the message.
      CheckMemberData(entry, index, archive_size, detail::FileOf(source).path(), options.code_page);
      Folder* target = &folder;
      NumberedNames* names = &tree.NamesIn({});
      std::string name;
      if (options.full_paths) {
        std::vector<std::string> parts = SafeRelativePath(entry.fn, options.code_page);
        const std::size_t dropped = std::min(options.dropped_folders, parts.size() - 1);
        const std::span<const std::string> folders(parts.data() + dropped,
                                                   parts.size() - 1 - dropped);
        // Files made ahead are named before a folder is created or closed:
        // a folder may take a name that an earlier member's file wanted,
        // and the files made ahead need theirs open.
        if (!tree.IsOpen(folders)) name_all();
        target = &tree.Open(folders);
        names = &tree.NamesIn(folders);
        name = std::move(parts.back());
      } else {
        name = SafeFileName(entry.fn, options.code_page);
      }
      const auto size = static_cast<std::uint64_t>(entry.size);
      if (size <= kSmallMember) {
        if (ahead.full()) name_oldest();
        ahead.Queue(*target, *names, std::move(name), static_cast<std::uint64_t>(entry.offset),
                    static_cast<std::size_t>(size));
        continue;
      }
      name_all();
      ProgressCallback member_progress;
      if (options.progress) {
        member_progress = [&](std::uint64_t done, std::uint64_t, std::string_view current) {
          return options.progress(finished + done, total, current);
        };
      }
      const std::filesystem::path path = ExtractMember(detail::FileOf(source), archive_size, entry,
                                                       name, *target, *names, member_progress);
      finished += size;
      if (options.written) options.written(path);
    }
    name_all();
  } catch (...) {
    // A failure of a later member: the members before it are named, as
    // they would have been one at a time. A failure or a cancel while naming
    // ends it there.
    if (!naming) name_all();
    throw;
  }
  return indices.size();
}

// Reads the places of the archive's members, refuses overlapping ones and
// extracts the members at `indices` (all when null).
std::size_t ExtractFromArchive(const std::filesystem::path& archive_path,
                               const std::vector<std::size_t>* indices,
                               const std::filesystem::path& destination,
                               const ExtractOptions& options) {
  FileSource source(archive_path);
  std::vector<MemberPlace> places = ReadPlaces(source, archive_path);
  CheckOverlaps(places, source, archive_path, options.code_page);
  std::vector<std::size_t> all;
  if (indices == nullptr) {
    all.resize(places.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    indices = &all;
  }
  DirectoryOnDisk directory(source, archive_path, std::move(places));
  return ExtractFrom(source, directory, *indices, destination, options);
}

}  // namespace

std::size_t ExtractEntries(FileSource& source, const std::vector<TFileNfo>& entries,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ExtractOptions& options) {
  HeldDirectory directory(entries);
  return ExtractFrom(source, directory, indices, destination, options);
}

std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  ExtractOptions options;
  options.progress = progress;
  options.written = written;
  return ExtractArchive(archive_path, destination, options);
}

std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ExtractOptions& options) {
  return ExtractFromArchive(archive_path, nullptr, destination, options);
}

std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  ExtractOptions options;
  options.progress = progress;
  options.written = written;
  return ExtractMembers(archive_path, indices, destination, options);
}

std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ExtractOptions& options) {
  return ExtractFromArchive(archive_path, &indices, destination, options);
}

void ReadMemberData(ByteSource& source, const TFileNfo& member,
                    const std::filesystem::path& archive, const DataSink& sink,
                    const ProgressCallback& progress, CodePage code_page) {
  CheckMemberData(member, source.Size(), archive, code_page);
  const auto size = static_cast<std::uint64_t>(member.size);
  const auto offset = static_cast<std::uint64_t>(member.offset);
  const std::string name = progress ? NameToUtf8(member.fn, code_page) : std::string();
  const auto buffer_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kMemberDataPiece));
  std::unique_ptr<char[]> buffer(new char[buffer_size + 1]);
  std::uint64_t done = 0;
  while (done < size) {
    if (progress && !progress(done, size, name)) throw Cancelled();
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer_size));
    if (source.ReadAt(offset + done, buffer.get(), want) != want) throw ReadError(archive);
    sink(std::string_view(buffer.get(), want));
    done += want;
  }
  if (progress && !progress(done, size, name)) throw Cancelled();
}

std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent,
                                         const std::string& name) {
  for (int n = 1;; ++n) {
    const std::filesystem::path candidate =
        parent / Utf8ToPath(n == 1 ? name : name + " (" + std::to_string(n) + ")");
    if (MakeFolder(candidate)) return candidate;
  }
}

}  // namespace maf
