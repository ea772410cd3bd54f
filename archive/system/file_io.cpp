// The parts of File that are the same on every system.
#include "system/file_io.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "maf/errors.h"

namespace maf {
namespace {

// How long an editor waits for another to finish, and how often it looks.
constexpr auto kEditWait = std::chrono::seconds(2);
constexpr auto kEditPoll = std::chrono::milliseconds(50);

// Opens the file at `path` and takes the editors' lock on it, waiting for
// another holder to give it up; when that one has meanwhile put a new file
// in its place, the new one is opened and locked instead.
File OpenLocked(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + kEditWait;
  for (;;) {
    File file = File::OpenForReading(path, FileRole::kArchive);
    if (file.TryLock()) {
      const FileIdentity locked = file.Identity();
      if (!locked.SameFile(File::OpenForReading(path, FileRole::kArchive).Identity())) continue;
      return file;
    }
    if (std::chrono::steady_clock::now() >= deadline) throw ArchiveBusyError(path);
    file = File();
    std::this_thread::sleep_for(kEditPoll);
  }
}

}  // namespace

File File::OpenForEditing(const std::filesystem::path& path) {
  File file = OpenLocked(path);
  if (file.ReadOnly()) throw ArchiveReadOnlyError(path);
  return file;
}

File File::LockForReplacing(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return File();
  try {
    return OpenLocked(path);
  } catch (const OpenError&) {
    // Gone meanwhile, or not readable: nothing an editor could be at.
    return File();
  }
}

std::uint64_t LeftoverPid(const std::string& name, const std::string& stem) {
  constexpr std::string_view kTail = ".tmp";
  constexpr std::size_t kRandom = 8;
  if (name.size() < stem.size() + 1 + 1 + 1 + kRandom + kTail.size() || !name.starts_with(stem) ||
      name[stem.size()] != '.' || !name.ends_with(kTail)) {
    return 0;
  }
  const std::string_view middle(name.data() + stem.size() + 1,
                                name.size() - stem.size() - 1 - kTail.size());
  const std::size_t dot = middle.size() - kRandom - 1;
  if (middle[dot] != '.') return 0;
  for (const char c : middle.substr(dot + 1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
  }
  std::uint64_t pid = 0;
  const auto [end, error] = std::from_chars(middle.data(), middle.data() + dot, pid);
  if (error != std::errc() || end != middle.data() + dot) return 0;
  return pid;
}

std::string TemporaryStem(const std::string& name) { return "." + name.substr(0, 100); }

std::string TemporaryName(const std::string& stem) {
  return stem + "." + std::to_string(CurrentProcessId()) + "." + RandomSuffix() + ".tmp";
}

File::File(File&& other) noexcept
    : handle_(other.handle_),
      opened_size_(other.opened_size_),
      path_(std::move(other.path_)),
      role_(other.role_),
      reported_path_(std::move(other.reported_path_)) {
  other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    handle_ = other.handle_;
    opened_size_ = other.opened_size_;
    path_ = std::move(other.path_);
    role_ = other.role_;
    reported_path_ = std::move(other.reported_path_);
    other.handle_ = kNoHandle;
  }
  return *this;
}

File::~File() { CloseQuietly(); }

void File::Fail(int system_error) const {
  switch (role_) {
    case FileRole::kArchive:
      throw ReadError(path_, system_error);
    case FileRole::kSource:
      throw SourceError(path_, system_error);
    case FileRole::kOutput:
      throw WriteError(reported_path_.empty() ? path_ : reported_path_, system_error);
  }
  throw ReadError(path_);
}

// Platform-neutral: a read of one byte there finds nothing.
bool File::EndsAt(std::uint64_t offset) {
  char probe;
  return ReadAt(offset, &probe, 1) == 0;
}

std::uint64_t File::AppendBuffered(File& from, std::uint64_t from_offset, std::uint64_t n) {
  if (n == 0) return 0;
  // No larger than the copy needs, and never larger than 1 MiB. A buffer
  // of the full size is kept for the thread's next copy: a large member
  // comes in many steps, and fresh memory for each would be faulted in and
  // cleared again every time.
  constexpr std::size_t kFullBuffer = std::size_t{1} << 20;
  const auto buffer_size = static_cast<std::size_t>(std::min<std::uint64_t>(n, kFullBuffer));
  thread_local std::unique_ptr<char[]> kept;
  std::unique_ptr<char[]> small;
  char* buffer;
  if (buffer_size == kFullBuffer) {
    if (!kept) kept = std::make_unique_for_overwrite<char[]>(kFullBuffer);
    buffer = kept.get();
  } else {
    small = std::make_unique_for_overwrite<char[]>(buffer_size);
    buffer = small.get();
  }
  std::uint64_t done = 0;
  while (done < n) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, buffer_size));
    const std::size_t got = from.ReadAt(from_offset + done, buffer, want);
    if (got == 0) break;
    Write(buffer, got);
    done += got;
  }
  return done;
}

}  // namespace maf
