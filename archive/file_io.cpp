// The parts of File that are the same on every system.
#include "file_io.h"

#include <algorithm>
#include <memory>

#include "errors.h"

namespace maf {

File::File(File&& other) noexcept
    : handle_(other.handle_),
      opened_size_(other.opened_size_),
      path_(std::move(other.path_)),
      role_(other.role_),
      reported_path_(std::move(other.reported_path_)) {
  // Leaves the moved-from File without a handle, so its destructor does not close the handle this
  // one now owns.
  other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Closes this file's own handle first, ignoring errors as noexcept requires, so that taking
    // the other's handle does not leak it.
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
      throw ReadError(path_);
    case FileRole::kSource:
      throw SourceError(path_, system_error);
    case FileRole::kOutput:
      // Output failures name the path the user asked for when one was given, not the temporary
      // name actually written.
      throw WriteError(reported_path_.empty() ? path_ : reported_path_, system_error);
  }
  throw ReadError(path_);
}

std::uint64_t File::AppendBuffered(File& from, std::uint64_t from_offset, std::uint64_t n) {
  // Returns before allocating, so an empty copy costs nothing.
  if (n == 0) return 0;
  // No larger than the copy needs, and never larger than 1 MiB.
  const auto buffer_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(n, std::uint64_t{1} << 20));
  std::unique_ptr<char[]> buffer(new char[buffer_size]);
  std::uint64_t done = 0;
  while (done < n) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, buffer_size));
    const std::size_t got = from.ReadAt(from_offset + done, buffer.get(), want);
    // A short read means `from` ended. For example, with n of 3 MiB and 2.5 MiB left in `from`,
    // the third read gets 0.5 MiB, the loop stops, and 2.5 MiB is returned.
    if (got == 0) break;
    Write(buffer.get(), got);
    done += got;
  }
  return done;
}

}  // namespace maf
