// The library's only door to the operating system's files. Every failure
// becomes one of the exceptions of errors.h, chosen by the role the file
// plays; files are closed on every path, also when an exception leaves.
// Private to the library: the windows and maf use writer.h, reader.h and
// extract.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace maf {

// What tells a file from another, and one state of it from the next: the
// file itself (device and inode, or volume and file id), its size and the
// time of its last change.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units

  bool SameFile(const FileIdentity& other) const {
    return device == other.device && file == other.file;
  }
  bool operator==(const FileIdentity&) const = default;
};

// Whether the files being written are removed by the system when the
// process ends before they are kept (File::RemoveWhenClosed); they then
// take their names while still open.
#ifdef _WIN32
inline constexpr bool kRemovesAbandonedFiles = true;
#else
inline constexpr bool kRemovesAbandonedFiles = false;
#endif

// Whether a file that is open can be replaced by another under its name.
#ifdef _WIN32
inline constexpr bool kReplacesOpenFiles = false;
#else
inline constexpr bool kReplacesOpenFiles = true;
#endif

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

  // Opens an existing file for reading, never waiting (a named pipe does not
  // block). Throws OpenError (kArchive) or SourceError (kSource). A folder is
  // refused like the system refuses to read one; a source that is not a
  // regular file (a pipe, a device, a socket) throws PackError.
  static File OpenForReading(const std::filesystem::path& path, FileRole role);

  // Creates a new file for writing; fails when the name exists. Throws
  // CreateError naming `reported_path` (the name the user asked for, which
  // may differ from the temporary name actually created).
  static File CreateNew(const std::filesystem::path& path,
                        const std::filesystem::path& reported_path);

  // Opens the archive at `path` for reading and takes the editors' lock on
  // it (TryLock), waiting up to a couple of seconds for another editor to
  // give it up. When another editor has meanwhile put a new archive in its
  // place, that one is opened and locked instead. Throws what
  // OpenForReading throws for an archive, ArchiveError (ArchiveBusyError)
  // when the lock is still held at the end of the wait, and ArchiveError
  // (ArchiveReadOnlyError) for an archive marked read-only.
  static File OpenForEditing(const std::filesystem::path& path);

  // Takes the editors' lock on the file at `path`, when there is one, as
  // OpenForEditing does, for a writer that is about to replace it whole:
  // an editor at work on it is then not overwritten under its hands. Not
  // open when nothing is at `path`. Throws ArchiveError (ArchiveBusyError)
  // when another holds the lock to the end of the wait.
  static File LockForReplacing(const std::filesystem::path& path);

  bool is_open() const { return handle_ != kNoHandle; }
  const std::filesystem::path& path() const { return path_; }
  FileRole role() const { return role_; }

  std::uint64_t Size();

  // The size when OpenForReading opened the file, known without asking the
  // system again.
  std::uint64_t opened_size() const { return opened_size_; }

  // Reads up to `n` bytes at `offset`; returns fewer only at end of file.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n);

  // Reads exactly `n` bytes at offset 0 into `buffer`. Returns true only when
  // the file holds exactly `n` bytes: fewer, or more (data beyond `n`), is
  // false. One system call where the system allows.
  bool ReadWhole(void* buffer, std::size_t n);

  // True when nothing can be read at `offset`: the file ends there.
  bool EndsAt(std::uint64_t offset);

  // Appends all `n` bytes or throws WriteError (a full disk included).
  void Write(const void* data, std::size_t n);

  // Flushes the data to the disk.
  void Sync();

  // Asks the system to start writing `length` bytes at `offset` to the disk
  // now, without waiting, so that a later Sync() has little left to do.
  // Advisory: failures show up in Sync().
  void StartWriteBack(std::uint64_t offset, std::uint64_t length) noexcept;

  // Takes the lock that editors of a file hold from reading it to putting
  // its successor in place, without waiting: false when another open file
  // holds it. Advisory: readers are never stopped by it (on Windows it
  // covers a byte far beyond any data). Given up when the file is closed.
  // On Windows, where an archive must be closed before another file can
  // take its name, a file being written (kOutput) holds a second lock that
  // says so, and an archive's lock is refused (false) while a temporary
  // file of the archive's (TemporaryStem) holds that one: a writer has let
  // go of the archive only to put its successor in place.
  bool TryLock() noexcept;

  // Whether the system removes the file when its last handle closes, also
  // when the process ends abruptly (Windows; elsewhere files are not so
  // marked, and this does nothing). Folder::CreateNew marks the files it
  // makes; the mark is taken away just before such a file gets its final
  // name. Returns false when the system refused.
  bool RemoveWhenClosed(bool remove) noexcept;

  // The identity of the open file now.
  FileIdentity Identity();

  // Whether the file is marked read-only: Windows' attribute, or elsewhere
  // permissions that let no one write it (chmod a-w).
  bool ReadOnly();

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

// The size of the file to pack at `path` (links followed), without reading
// it. Throws SourceError as File::OpenForReading does for a source, and
// PackError for a folder or another file that is not a regular one.
std::uint64_t MeasureSource(const std::filesystem::path& path);

// The file that writing `path` should replace: `path` itself, or the file a
// symbolic link there leads to (followed to its end, relative links against
// their own folder). Throws CreateError naming `path` when that is something
// other than a regular file or a missing name, or the links loop.
std::filesystem::path ResolveOutputPath(const std::filesystem::path& path);

// A folder opened once, in which files are then created by bare name, never
// following a link and never leaving it.
class Folder {
 public:
  // Throws CreateError naming `reported_path` (by default the folder) when
  // it cannot be opened as one.
  explicit Folder(const std::filesystem::path& path,
                  const std::filesystem::path& reported_path = {});
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::filesystem::path& path() const { return path_; }

  // Creates `name` (no separators) inside the folder; returns a closed File
  // when it exists already. Other failures throw CreateError. Failures of
  // the file, now and when it is written, name `reported_name` in the folder
  // (the name the file is meant to get) rather than `name`. On Windows the
  // file is marked to be removed when closed (File::RemoveWhenClosed), so
  // that nothing of it remains if the process ends before it is kept.
  File CreateNew(const std::string& name, const std::string& reported_name);

  // Gives `from` the name `to` only when nothing is called `to` yet. Returns
  // false when `to` exists; other failures throw CreateError naming `to`.
  bool RenameNoReplace(const std::string& from, const std::string& to);

  // The same for the open `file`, named `from`, which the system removes
  // when closed (kRemovesAbandonedFiles): it is named while still so marked
  // where the system lets it, and kept once named, so that at no moment
  // could the process end and leave it under `from` (at worst nothing of it
  // remains). Where `to` is taken it stays marked. Elsewhere it is
  // RenameNoReplace.
  bool RenameOpenNoReplace(File& file, const std::string& from, const std::string& to);

  // A new file in the folder that has no name until LinkUnnamed gives it
  // one, so that nothing of it remains if the process dies first. Returns a
  // closed File where the system or the file system cannot do this.
  File CreateUnnamed(const std::filesystem::path& reported_path);

  // Gives the open unnamed `file` the name `name`. Returns false when the
  // name is taken; other failures throw CreateError naming `name`.
  bool LinkUnnamed(File& file, const std::string& name);

  // Replaces `to` with `from` in one step and makes the change durable.
  // Throws CreateError naming `to`.
  void Replace(const std::string& from, const std::string& to);

  // Gives `file` the permissions, and where allowed the owner and group, of
  // the regular file `name` in this folder, if there is one.
  void CopyAttributes(const std::string& name, File& file) noexcept;

  // The identity of the file `name` (a link itself, not followed), or
  // nothing when there is no such name or it cannot be asked.
  std::optional<FileIdentity> IdentityOf(const std::string& name) const;

  // Makes the folder's entries (names just given) durable.
  void Flush() noexcept;

  // Removes the temporary files that PendingFile names `stem`.PID.*.tmp
  // where the process PID no longer runs and no open file holds their lock
  // (TryLock): what a process killed while writing leaves. Returns the
  // names removed.
  std::vector<std::string> RemoveLeftovers(const std::string& stem) noexcept;

  // Removes `name`, ignoring failure (used on the way out of an error).
  void RemoveQuietly(const std::string& name) noexcept;

  bool Exists(const std::string& name) const;

  // Opens the folder `name` (no separators) inside this one, creating it
  // when missing, without following a link: on Linux with openat2 and
  // RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, else
  // O_NOFOLLOW | O_DIRECTORY. Returns null when `name` is taken by
  // something that is not a folder (a file, a link, a junction). Throws
  // CreateError naming the folder.
  std::unique_ptr<Folder> OpenSubfolder(const std::string& name);

 private:
  Folder(File::NativeHandle handle, std::filesystem::path path)
      : handle_(handle), path_(std::move(path)) {}

  File::NativeHandle handle_ = File::kNoHandle;
  std::filesystem::path path_;
};

#ifdef _WIN32
// `path` as the Win32 file functions take it: absolute, and in the
// extended-length form (\\?\C:\..., \\?\UNC\server\share\...) whenever
// it is long enough to overflow MAX_PATH where a program is not
// long-path aware.
std::wstring SystemPath(const std::filesystem::path& path);
#endif

// A file's name (no folder) as Folder takes names: the system's bytes on
// POSIX systems, UTF-8 on Windows.
std::string NameInFolder(const std::filesystem::path& file_name);

// Creates the folder `path`; returns false when something of that name
// exists already. Other failures throw CreateFolderError.
bool MakeFolder(const std::filesystem::path& path);

// Removes a file, ignoring failure.
void RemoveQuietly(const std::filesystem::path& path) noexcept;

// A short random text for temporary names.
std::string RandomSuffix();

// The stem of the temporary names of a file written to take the place of
// the file `name` (UTF-8 on Windows) in its folder: a leading dot, which
// hides the file where it hides anything, and the name, cut short.
std::string TemporaryStem(const std::string& name);

// The temporary name PendingFile gives a file built under `stem`:
// `stem`.PID.RANDOM.tmp, the process id telling a leftover from a live one.
std::string TemporaryName(const std::string& stem);

// The process id in `name` when it is TemporaryName(`stem`), otherwise 0.
std::uint64_t LeftoverPid(const std::string& name, const std::string& stem);

// This process's id.
std::uint64_t CurrentProcessId() noexcept;

// Whether the process `pid` of this system runs (or may run: true when
// that cannot be told).
bool ProcessRuns(std::uint64_t pid) noexcept;

// Temporary files that have a name are removed if the process is stopped
// by SIGINT, SIGTERM or SIGHUP while they exist (where the program has not
// chosen its own handling of these signals). Windows has no such signals:
// there the system removes them with the process (File::RemoveWhenClosed),
// and these do nothing. A name is registered before
// the file is created, so that there is no moment in which the file exists
// and a signal would leave it. RemoveOnSignal returns a ticket for
// KeepOnSignal, which ends the registration (-1, ignored there, when there
// is no room or no such signals). Safe from any thread; the handler reads
// only registrations that are complete.
int RemoveOnSignal(const std::filesystem::path& path);
void KeepOnSignal(int ticket) noexcept;

}  // namespace maf
