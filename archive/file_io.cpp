// The parts of File that are the same on every system.
#include "file_io.h"

#include "errors.h"

namespace maf {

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
      throw ReadError(path_);
    case FileRole::kSource:
      throw SourceError(path_, system_error);
    case FileRole::kOutput:
      throw WriteError(reported_path_.empty() ? path_ : reported_path_, system_error);
  }
  throw ReadError(path_);
}

}  // namespace maf
