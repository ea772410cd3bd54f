// The library's only door to the operating system's files. Every failure
// becomes one of the exceptions of errors.h, chosen by the role the file
// plays; files are closed on every path, also when an exception leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace maf {

enum class FileRole {
  kArchive,  // an archive being read: OpenError, ReadError
  kSource,   // a file being packed: SourceError
  kOutput,   // a file being written: CreateError, WriteError
};

class File {
 public:
#ifdef _WIN32
  using NativeHandle = void*;  // a Win32 HANDLE
  static constexpr NativeHandle kNoHandle = nullptr;
#else
  using NativeHandle = int;  // a file descriptor
  static constexpr NativeHandle kNoHandle = -1;
#endif

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes, ignoring errors; call Close() to have them reported

  // Opens an existing file for reading. Throws OpenError (kArchive) or
  // SourceError (kSource). A folder is refused like the system refuses to
  // read one.
  static File OpenForReading(const std::filesystem::path& path, FileRole role);

  // Creates a new file for writing; fails when the name exists. Throws
  // CreateError naming `reported_path` (the name the user asked for, which
  // may differ from the temporary name actually created).
  static File CreateNew(const std::filesystem::path& path,
                        const std::filesystem::path& reported_path);

  bool is_open() const { return handle_ != kNoHandle; }
  const std::filesystem::path& path() const { return path_; }
  FileRole role() const { return role_; }

  std::uint64_t Size();

  // The size when OpenForReading opened the file, known without asking the
  // system again.
  std::uint64_t opened_size() const { return opened_size_; }

  // Reads up to `n` bytes at `offset`; returns fewer only at end of file.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n);

  // Appends all `n` bytes or throws WriteError (a full disk included).
  void Write(const void* data, std::size_t n);

  // Flushes the data to the disk.
  void Sync();

  // Asks the system to start writing `length` bytes at `offset` to the disk
  // now, without waiting, so that a later Sync() has little left to do.
  // Advisory: failures show up in Sync().
  void StartWriteBack(std::uint64_t offset, std::uint64_t length) noexcept;

  // Closes and reports a failure of the close itself.
  void Close();

  // Copies up to `n` bytes of `from`, starting at `from_offset`, to the end
  // of this file, in bounded memory. Returns the bytes copied: fewer than `n`
  // only when `from` ends first.
  std::uint64_t AppendFrom(File& from, std::uint64_t from_offset, std::uint64_t n);

  NativeHandle native_handle() const { return handle_; }

 private:
  File(NativeHandle handle, std::filesystem::path path, FileRole role)
      : handle_(handle), path_(std::move(path)), role_(role) {}
  friend class Folder;
  [[noreturn]] void Fail(int system_error) const;
  void CloseQuietly() noexcept;
  // AppendFrom through a buffer in memory, for where the system cannot copy.
  std::uint64_t AppendBuffered(File& from, std::uint64_t from_offset, std::uint64_t n);

  NativeHandle handle_ = kNoHandle;
  std::uint64_t opened_size_ = 0;
  std::filesystem::path path_;
  FileRole role_ = FileRole::kSource;
  std::filesystem::path reported_path_;
};

// The size of the file to pack at `path`, without reading it. Throws
// SourceError as File::OpenForReading does for a source.
std::uint64_t MeasureSource(const std::filesystem::path& path);

// A folder opened once, in which files are then created by bare name, never
// following a link and never leaving it.
class Folder {
 public:
  // Throws CreateError naming the folder when it cannot be opened as one.
  explicit Folder(const std::filesystem::path& path);
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::filesystem::path& path() const { return path_; }

  // Creates `name` (no separators) inside the folder; returns a closed File
  // when it exists already. Other failures throw CreateError. Failures of
  // the file, now and when it is written, name `reported_name` in the folder
  // (the name the file is meant to get) rather than `name`.
  File CreateNew(const std::string& name, const std::string& reported_name);

  // Gives `from` the name `to` only when nothing is called `to` yet. Returns
  // false when `to` exists; other failures throw CreateError naming `to`.
  bool RenameNoReplace(const std::string& from, const std::string& to);

  // Removes `name`, ignoring failure (used on the way out of an error).
  void RemoveQuietly(const std::string& name) noexcept;

  bool Exists(const std::string& name) const;

 private:
  File::NativeHandle handle_ = File::kNoHandle;
  std::filesystem::path path_;
};

// Replaces `to` with `from` in one step (both in the same folder) and makes
// the rename durable. Throws CreateError naming `to`.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder `path`; returns false when something of that name
// exists already. Other failures throw CreateFolderError.
bool MakeFolder(const std::filesystem::path& path);

// Removes a file, ignoring failure.
void RemoveQuietly(const std::filesystem::path& path) noexcept;

// A short random text for temporary names.
std::string RandomSuffix();

}  // namespace maf
