// POSIX implementation of file_io.h.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "maf/errors.h"
#include "maf/paths.h"
#include "system/file_io.h"

namespace maf {
namespace {

// copy_file_range is asked for at most this much per call so that a huge
// member does not hold the kernel for long.
constexpr std::size_t kCopyChunk = std::size_t{64} << 20;

int OpenNoFollowBeneath(int dir_fd, const std::string& name, int flags, mode_t mode) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, dir_fd, name.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
  return openat(dir_fd, name.c_str(), flags, mode);
}

// What a file that is not a regular one is, for messages.
std::string KindText(mode_t mode) {
  if (S_ISFIFO(mode)) return "named pipe";
  if (S_ISCHR(mode)) return "character device";
  if (S_ISBLK(mode)) return "block device";
  if (S_ISSOCK(mode)) return "socket";
  return "special file";
}

// Named temporary files to remove when a signal stops the process. The
// handler may only touch what is safe in a signal handler: fixed slots,
// atomic flags, unlink() and nanosleep(). A slot's path is written while
// the slot is claimed (kFilling) and published only when complete; the
// handler takes a published slot for itself (kRemoving) before reading its
// path, so that no thread can free and refill it meanwhile, and closes the
// free ones, so that no new name is registered while the process ends.
// Room for every file a pack or an extraction has pending at once (the
// extraction's small members made ahead among them).
constexpr int kSignalSlots = 256;
enum SlotState : int { kFree = 0, kFilling = 1, kPublished = 2, kRemoving = 3, kClosed = 4 };
struct SignalSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
// Constant-initialized and zero: no code runs over it at start-up, and its
// pages are not touched until used.
constinit SignalSlot signal_slots[kSignalSlots]{};
constinit std::atomic<bool> signal_closing{false};

extern "C" void RemoveTemporariesAndDie(int signal_number) {
  signal_closing.store(true);
  for (SignalSlot& slot : signal_slots) {
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kClosed)) continue;
    expected = kPublished;
    if (slot.state.compare_exchange_strong(expected, kRemoving)) ::unlink(slot.path);
  }
  // Another thread may have been registering a name or creating its file
  // just now: after a moment, what is registered then is removed again.
  const timespec moment{0, 20'000'000};
  ::nanosleep(&moment, nullptr);
  for (SignalSlot& slot : signal_slots) {
    int expected = kPublished;
    if (slot.state.compare_exchange_strong(expected, kRemoving) || expected == kRemoving) {
      ::unlink(slot.path);
    }
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (::sigaction(signal_number, nullptr, &current) != 0) continue;
      if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
      struct sigaction handler {};
      handler.sa_handler = RemoveTemporariesAndDie;
      sigemptyset(&handler.sa_mask);
      ::sigaction(signal_number, &handler, nullptr);
    }
  });
}

}  // namespace

int RemoveOnSignal(const std::filesystem::path& path) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).native();
  if (ec || full.size() >= PATH_MAX) return -1;
  InstallSignalHandlers();
  for (int i = 0; i < kSignalSlots; ++i) {
    SignalSlot& slot = signal_slots[i];
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slot.path, full.c_str(), full.size() + 1);
      slot.state.store(kPublished);
      return i;
    }
  }
  // A stopping signal is being handled: no file may be created now, and
  // the process ends in a moment.
  while (signal_closing.load()) ::pause();
  return -1;
}

void KeepOnSignal(int ticket) noexcept {
  if (ticket < 0 || ticket >= kSignalSlots) return;
  // A slot the handler has taken stays taken: the process is ending.
  int expected = kPublished;
  signal_slots[ticket].state.compare_exchange_strong(expected, kFree);
}

std::uint64_t CurrentProcessId() noexcept { return static_cast<std::uint64_t>(::getpid()); }

bool ProcessRuns(std::uint64_t pid) noexcept {
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool Folder::RenameOpenNoReplace(File&, const std::string& from, const std::string& to) {
  return RenameNoReplace(from, to);
}

bool File::RemoveWhenClosed(bool) noexcept {
  // A signal handler removes named temporaries (RemoveOnSignal); nothing
  // removes a file when a process is killed outright.
  return false;
}

bool File::TryLock() noexcept {
  for (;;) {
    if (::flock(handle_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // Held by another open file. Any other failure (a file system without
    // locks) leaves nothing to wait for.
    return errno != EWOULDBLOCK;
  }
}

bool File::ReadOnly() {
  struct stat st {};
  if (::fstat(handle_, &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FileIdentity File::Identity() {
  struct stat st;
  if (::fstat(handle_, &st) != 0) Fail(errno);
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void File::CloseQuietly() noexcept {
  if (handle_ != kNoHandle) ::close(handle_);
  handle_ = kNoHandle;
}

File File::OpenForReading(const std::filesystem::path& path, FileRole role) {
  // Opened without waiting: opening a named pipe would otherwise block
  // until something writes to it. Regular files are not affected.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (role == FileRole::kArchive) throw OpenError(path, err);
    throw SourceError(path, err);
  }
  File file(fd, path, role);
  struct stat st;
  if (::fstat(fd, &st) != 0) file.Fail(errno);
  if (S_ISDIR(st.st_mode)) {
    if (role == FileRole::kArchive) throw OpenError(path, EISDIR);
    throw SourceError(path, EISDIR);
  }
  if (role == FileRole::kSource && !S_ISREG(st.st_mode)) {
    throw SourceNotRegularError(path, KindText(st.st_mode));
  }
  file.opened_size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

std::uint64_t MeasureSource(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw SourceError(path, errno);
  if (S_ISDIR(st.st_mode)) throw SourceIsFolderError(path);
  if (!S_ISREG(st.st_mode)) throw SourceNotRegularError(path, KindText(st.st_mode));
  return static_cast<std::uint64_t>(st.st_size);
}

std::filesystem::path ResolveOutputPath(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      // A missing name (also where a dangling link leads) is created.
      if (errno == ENOENT) return current;
      throw CreateError(path, errno);
    }
    if (S_ISREG(st.st_mode)) return current;
    if (S_ISDIR(st.st_mode)) throw CreateError(path, EISDIR);
    if (!S_ISLNK(st.st_mode)) {
      throw CreateError(path, "It is a " + KindText(st.st_mode) + ", not a regular file");
    }
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (length < 0) throw CreateError(path, errno);
    const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw CreateError(path, ELOOP);
}

File File::CreateNew(const std::filesystem::path& path,
                     const std::filesystem::path& reported_path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) throw CreateError(reported_path, errno);
  File file(fd, path, FileRole::kOutput);
  file.reported_path_ = reported_path;
  return file;
}

std::uint64_t File::Size() {
  struct stat st;
  if (::fstat(handle_, &st) != 0) Fail(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(handle_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool File::ReadWhole(void* buffer, std::size_t n) {
  // One more byte than expected is asked for in the same call: getting it
  // means the file is longer than measured. A read that fills all but that
  // byte has met the end of the file, as a regular file reads short only at
  // its end, so no further call is made to find it.
  char probe;
  std::size_t done = 0;
  for (;;) {
    iovec parts[2] = {{static_cast<char*>(buffer) + done, n - done}, {&probe, 1}};
    const ssize_t got = ::preadv(handle_, parts, 2, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (got == 0) return done == n;
    done += static_cast<std::size_t>(got);
    if (done >= n) return done == n;
  }
}

void File::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(handle_, in, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (put == 0) Fail(ENOSPC);
    in += put;
    n -= static_cast<std::size_t>(put);
  }
}

void File::Sync() {
  if (::fdatasync(handle_) != 0) Fail(errno);
}

void File::StartWriteBack(std::uint64_t offset, std::uint64_t length) noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(handle_, static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)length;
#endif
}

void File::Close() {
  if (handle_ < 0) return;
  const int fd = handle_;
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

std::uint64_t File::AppendFrom(File& from, std::uint64_t from_offset, std::uint64_t n) {
  // The kernel's copy moves whole pages well, but where the two offsets lie
  // differently within a page, as member data behind a directory of
  // 280-byte records nearly always does, every page of the source lands
  // across two of the output's, and the copy then costs more processor
  // time than reading into a buffer and writing that out. Measured on
  // ext4, 1 GiB behind a 284-byte head and flushed: 0.48 s of system time
  // (1.35 s in all) by copy_file_range, 0.38 s (1.06 s) through a 1 MiB
  // buffer, 0.37 s (1.02 s) for cat and sync of the bare file.
  static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const off_t position = ::lseek(handle_, 0, SEEK_CUR);
  if (position >= 0 && (static_cast<std::uint64_t>(position) - from_offset) % page != 0) {
    return AppendBuffered(from, from_offset, n);
  }
  std::uint64_t done = 0;
  // Let the kernel move the bytes (and share extents where the file system
  // can); fall back to a fixed buffer where it cannot.
  bool kernel_copy = true;
  while (kernel_copy && done < n) {
    loff_t in_offset = static_cast<loff_t>(from_offset + done);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - done, kCopyChunk));
    const ssize_t got = ::copy_file_range(from.handle_, &in_offset, handle_, nullptr, want, 0);
    if (got > 0) {
      done += static_cast<std::uint64_t>(got);
    } else if (got == 0) {
      // End of the source, or a file system that reports nothing copied
      // (some pseudo files): let the buffered loop decide.
      kernel_copy = false;
    } else if (errno == EINTR) {
      continue;
    } else {
      // Unsupported here, or a failure: the buffered loop below either
      // succeeds or blames the right file with the right error.
      kernel_copy = false;
    }
  }
  if (done == n) return done;
  return done + AppendBuffered(from, from_offset + done, n - done);
}

Folder::Folder(const std::filesystem::path& path, const std::filesystem::path& reported_path)
    : path_(path) {
  handle_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle_ < 0) throw CreateError(reported_path.empty() ? path : reported_path, errno);
}

std::string NameInFolder(const std::filesystem::path& file_name) { return file_name.native(); }

Folder::~Folder() {
  if (handle_ >= 0) ::close(handle_);
}

File Folder::CreateNew(const std::string& name, const std::string& reported_name) {
  const std::filesystem::path reported = path_ / reported_name;
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    throw CreateError(reported, EINVAL);
  }
  const int fd =
      OpenNoFollowBeneath(handle_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return File();
    throw CreateError(reported, errno);
  }
  File file(fd, path_ / name, FileRole::kOutput);
  file.reported_path_ = reported;
  return file;
}

bool Folder::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(handle_, from.c_str(), handle_, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without RENAME_NOREPLACE: a hard link fails just the
    // same when the name is taken.
    if (::linkat(handle_, from.c_str(), handle_, to.c_str(), 0) == 0) {
      ::unlinkat(handle_, from.c_str(), 0);
      return true;
    }
    if (errno == EEXIST) return false;
  }
  throw CreateError(path_ / to, errno);
}

File Folder::CreateUnnamed(const std::filesystem::path& reported_path) {
#ifdef O_TMPFILE
  // The name is given through /proc, which must be there.
  static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
  if (have_proc) {
    const int fd = ::openat(handle_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      File file(fd, path_, FileRole::kOutput);
      file.reported_path_ = reported_path;
      return file;
    }
    // Kernels and file systems without unnamed files answer with one of
    // these; anything else is a real failure to create a file here.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      throw CreateError(reported_path, errno);
    }
  }
#else
  (void)reported_path;
#endif
  return File();
}

bool Folder::LinkUnnamed(File& file, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    throw CreateError(path_ / name, EINVAL);
  }
  // Linking the descriptor itself skips a lookup through /proc, but needs a
  // privilege most users lack (they get ENOENT); /proc serves everyone.
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (::linkat(file.handle_, "", handle_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) {
      throw CreateError(path_ / name, errno);
    }
    by_descriptor.store(false, std::memory_order_relaxed);
  }
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file.handle_);
  if (::linkat(AT_FDCWD, proc_path, handle_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  throw CreateError(path_ / name, errno);
}

void Folder::Replace(const std::string& from, const std::string& to) {
  if (::renameat(handle_, from.c_str(), handle_, to.c_str()) != 0) {
    throw CreateError(path_ / to, errno);
  }
  // Make the new name itself durable.
  ::fsync(handle_);
}

void Folder::CopyAttributes(const std::string& name, File& file) noexcept {
  struct stat st;
  if (::fstatat(handle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return;
  }
  // The owner first: changing it clears set-user-ID bits that the mode
  // then restores. Only the owner's superuser may give a file away, so a
  // refusal is expected and harmless.
  if (::fchown(file.handle_, st.st_uid, st.st_gid) != 0) {
    (void)::fchown(file.handle_, static_cast<uid_t>(-1), st.st_gid);
  }
  ::fchmod(file.handle_, st.st_mode & 07777);
}

void Folder::RemoveQuietly(const std::string& name) noexcept {
  ::unlinkat(handle_, name.c_str(), 0);
}

std::optional<FileIdentity> Folder::IdentityOf(const std::string& name) const {
  struct stat st;
  if (::fstatat(handle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{
      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::uint64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void Folder::Flush() noexcept { ::fsync(handle_); }

std::vector<std::string> Folder::RemoveLeftovers(const std::string& stem) noexcept {
  std::vector<std::string> removed;
  const int fd = ::dup(handle_);
  if (fd < 0) return removed;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return removed;
  }
  ::rewinddir(dir);
  try {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      const std::uint64_t pid = LeftoverPid(name, stem);
      if (pid == 0 || ProcessRuns(pid)) continue;
      // A live writer in another process space (a container sharing the
      // folder) holds the file's lock even where its id means nothing here.
      const int file_fd =
          OpenNoFollowBeneath(handle_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
      if (file_fd < 0) continue;
      struct stat st;
      if (::fstat(file_fd, &st) == 0 && S_ISREG(st.st_mode) &&
          ::flock(file_fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(handle_, name.c_str(), 0) == 0) {
        removed.push_back(name);
      }
      ::close(file_fd);
    }
  } catch (...) {
    // Out of memory for a name: what was removed so far is reported.
  }
  ::closedir(dir);
  return removed;
}

bool Folder::Exists(const std::string& name) const {
  struct stat st;
  return ::fstatat(handle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::unique_ptr<Folder> Folder::OpenSubfolder(const std::string& name) {
  const std::filesystem::path path = path_ / name;
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    throw CreateError(path, EINVAL);
  }
  // mkdirat never follows a link: a link of that name is simply taken.
  if (::mkdirat(handle_, name.c_str(), 0777) != 0 && errno != EEXIST) {
    throw CreateError(path, errno);
  }
  const int fd =
      OpenNoFollowBeneath(handle_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) return nullptr;
    throw CreateError(path, errno);
  }
  return std::unique_ptr<Folder>(new Folder(fd, path));
}

bool MakeFolder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return false;
  throw CreateFolderError(path, errno);
}

void RemoveQuietly(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

std::string RandomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(8, 'x');
  for (char& c : out) c = kAlphabet[generator() % (sizeof kAlphabet - 1)];
  return out;
}

}  // namespace maf
