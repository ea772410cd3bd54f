// POSIX implementation of file_io.h.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "errors.h"
#include "file_io.h"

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

}  // namespace

void File::CloseQuietly() noexcept {
  if (handle_ != kNoHandle) ::close(handle_);
  handle_ = kNoHandle;
}

File File::OpenForReading(const std::filesystem::path& path, FileRole role) {
  // An archive (or a file the packer window measures) is opened without
  // waiting: opening a named pipe would otherwise block, on the window's
  // thread, until something writes to it. Regular files are not affected.
  const int wait_flag = role == FileRole::kArchive ? O_NONBLOCK : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | wait_flag);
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
  file.opened_size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

std::uint64_t MeasureSource(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw SourceError(path, errno);
  if (S_ISDIR(st.st_mode)) throw SourceError(path, EISDIR);
  return static_cast<std::uint64_t>(st.st_size);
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

Folder::Folder(const std::filesystem::path& path) : path_(path) {
  handle_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle_ < 0) throw CreateError(path, errno);
}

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

void Folder::RemoveQuietly(const std::string& name) noexcept {
  ::unlinkat(handle_, name.c_str(), 0);
}

bool Folder::Exists(const std::string& name) const {
  struct stat st;
  return ::fstatat(handle_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw CreateError(to, errno);
  // Make the new name itself durable.
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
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
