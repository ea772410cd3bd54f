// Failures of the archive library. Every failure is an exception derived
// from ArchiveError; its what() is the text the user sees, exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "maf/paths.h"

namespace maf {

// Error numbers are the system's own: errno on POSIX systems, GetLastError()
// on Windows. This is the one the library reports itself, for a name that is
// taken (EEXIST, ERROR_FILE_EXISTS).
extern const int kFileExistsError;

// True for the system's errors that say a file does not exist: no such
// file, or a folder on its path that does not exist or is not a folder.
bool IsNotFoundError(int system_error);

class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(const std::string& message, std::filesystem::path path = {})
      : std::runtime_error(message), path_(std::move(path)) {}
  // The file the failure concerns; empty when it concerns none in particular.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// "Cannot create file "%s". %s": a file to write could not be created.
class CreateError : public ArchiveError {
 public:
  CreateError(const std::filesystem::path& path, int system_error);
  // The same with the library's own reason in place of the system's text.
  CreateError(const std::filesystem::path& path, const std::string& reason);
};

// "Cannot create folder "%s". %s": a folder could not be created.
class CreateFolderError : public ArchiveError {
 public:
  CreateFolderError(const std::filesystem::path& path, int system_error);
};

// "Cannot open file "%s". %s": a file to read could not be opened.
class OpenError : public ArchiveError {
 public:
  OpenError(const std::filesystem::path& path, int system_error);
};

// "Stream read error": the archive could not be read. `system_error` is
// the system's number for why, or 0 when the file ended before the bytes
// expected (it was cut short while in use). The windows show what() as it
// is; UserMessage names the file and the reason.
class ReadError : public ArchiveError {
 public:
  explicit ReadError(const std::filesystem::path& path = {}, int system_error = 0);
  int system_error() const { return system_error_; }

 private:
  int system_error_;
};

// A source file to pack could not be opened, measured or read: "The
// specified file was not found", "Too many open files", "File access
// denied" or "I/O error %d", and on Windows, where a missing folder has
// its own number, "The specified path was not found". The text names no
// file; path() does.
class SourceError : public ArchiveError {
 public:
  SourceError(const std::filesystem::path& path, int system_error);
  int system_error() const { return system_error_; }

 private:
  int system_error_;
};

// "Cannot write file "%s". %s": a write failed, for example on a full disk.
class WriteError : public ArchiveError {
 public:
  WriteError(const std::filesystem::path& path, int system_error);
  // The same with another library's own reason in place of the system's
  // text.
  WriteError(const std::filesystem::path& path, const std::string& reason);
};

// A source that cannot be stored in the format, or that changed while it
// was being packed. The text names the file.
class PackError : public ArchiveError {
 public:
  using ArchiveError::ArchiveError;
};

// An archive whose bytes contradict the format. The text names the archive
// and, where one is to blame, the member.
class DamagedArchiveError : public ArchiveError {
 public:
  using ArchiveError::ArchiveError;
};

// An archive of another format (ZIP, tar, 7z) that cannot be read: not of
// a format known, damaged, or holding data that cannot be read. The text
// names the archive and says why, in libarchive's words.
class ForeignArchiveError : public ArchiveError {
 public:
  ForeignArchiveError(const std::filesystem::path& archive, const std::string& why);
};

// The progress callback asked to stop. Not a failure to report to the user.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "Cancelled"; }
};

// Pack errors, each naming the file: a source of 2 GiB or more; an archive
// whose data would reach beyond 2 GiB at `source`; a list longer than one
// archive's directory can hold; a source whose size changed while it was
// being packed; a source that is a folder; a source that is some other file
// that is not a regular one (`kind` says what it is, "named pipe").
PackError SourceTooLargeError(const std::filesystem::path& source);
PackError ArchiveTooLargeError(const std::filesystem::path& source);
PackError TooManyFilesError(const std::filesystem::path& archive, std::uint64_t count);
PackError SourceChangedError(const std::filesystem::path& source);
PackError SourceIsFolderError(const std::filesystem::path& source);
PackError SourceNotRegularError(const std::filesystem::path& source, const std::string& kind);

// Edit errors: a member kept from the old archive whose data would lie
// beyond 2 GiB in the new one (`member` UTF-8); a new stored name (UTF-8)
// longer than the 255 bytes a record holds once in `code_page` (its name),
// or holding characters that code page cannot store.
PackError ArchiveTooLargeAtMemberError(const std::string& member);
PackError NameTooLongError(const std::string& name, const std::string& code_page);
PackError NameNotInCodePageError(const std::string& name, const std::string& code_page);

// The same for a member (UTF-8 path, escaped) of another archive being
// packed: one of 2 GiB or more, or one whose data would lie beyond 2 GiB.
PackError ForeignMemberTooLargeError(const std::filesystem::path& other, const std::string& member);
PackError ForeignArchiveTooLargeError(const std::filesystem::path& other,
                                      const std::string& member);

// A member of another archive that read differently while it was being
// packed (`member` UTF-8, escaped), or the archive itself that changed.
ForeignArchiveError ForeignMemberChangedError(const std::filesystem::path& other,
                                              const std::string& member);
ForeignArchiveError ForeignArchiveChangedError(const std::filesystem::path& other);

// "Archive "%s" has no member MEMBER": `member` is "#3" for a position, or
// a quoted name.
ArchiveError NoMemberError(const std::filesystem::path& archive, const std::string& member);

// "Cannot mount on "%s". %s": the folder to mount an archive on cannot be
// used.
ArchiveError MountPointError(const std::filesystem::path& mountpoint, int system_error);

// Editing an archive that another program is editing. Busy: "Archive "%s"
// is being changed by another program; try again when it has finished",
// when its lock was not given up in time. Changed: the archive in place is
// no longer the one the edit read (replaced, grown or rewritten by a
// program that took no lock), so the edit was not put in its place.
// Read-only: an archive whose read-only attribute is set (Windows).
ArchiveError ArchiveBusyError(const std::filesystem::path& archive);
ArchiveError ArchiveChangedError(const std::filesystem::path& archive);
ArchiveError ArchiveReadOnlyError(const std::filesystem::path& archive);

// The notice for a temporary file that a process which no longer runs left
// beside an archive, removed before writing: "Removed "%s", left behind by
// an interrupted write".
std::string LeftoverRemovedNotice(const std::filesystem::path& leftover);

// "No file matches "%s"": a pattern given for files to pack names none.
ArchiveError NoFileMatchesError(const std::filesystem::path& pattern);

// What maf shows for a failure: the message, preceded by the file's path
// where the message itself names no file; a read error names the file and
// the system's reason, and so does a source error that the table gives
// only a number ("I/O error 32 (" and the system's text ")").
std::string UserMessage(const ArchiveError& error);

// The system's text for an error number, without trailing blanks, line
// breaks and full stops.
std::string SystemErrorText(int system_error);

// The message for a failure of a source file, by system error number.
std::string SourceErrorText(int system_error);

// "Archive "%s" is damaged: WHY", where WHY names the member to blame, if
// any, and what is wrong.
DamagedArchiveError DamagedArchive(const std::filesystem::path& archive, const std::string& why);

// The same for members whose data overlaps another member's or the
// directory, which extraction refuses before it writes anything: WHY,
// followed by ", a possible archive bomb; nothing was extracted".
DamagedArchiveError PossibleArchiveBomb(const std::filesystem::path& archive,
                                        const std::string& why);

// Failures the windows meet beside the archive, in the same words. A file
// the desktop has no application for: "Cannot open file "%s". No
// application is set up to open it". A folder whose making gives only a
// text for why it failed: "Cannot create folder "%s". %s", `reason` in
// place of the system's text.
ArchiveError NoApplicationError(const std::filesystem::path& file);
ArchiveError FolderNotCreatedError(const std::filesystem::path& folder, const std::string& reason);

// "Archive "%s" cannot be read: its gzip data is damaged: WHY": the
// compressed data of an archive of another format does not inflate, or
// fails its checksum or length (WHY in zlib's words).
ForeignArchiveError ForeignGzipDataError(const std::filesystem::path& other,
                                         const std::string& why);

// "Name of member "%s" of "%s" has characters that CODE_PAGE cannot hold":
// a member of another archive (`member` UTF-8, escaped) whose name the
// code page of the archive being packed cannot store exactly.
PackError ForeignNameNotInCodePageError(const std::filesystem::path& other,
                                        const std::string& member, const std::string& code_page);

// Notices of packing, for NoticeCallback, each naming the file (its bytes
// kept where the system's names are bytes, so that two names that read
// alike can be told apart): a path that `code_page` (its name) cannot hold
// as it is, stored as `stored` (UTF-8); a file stored under the name
// `stored` that an earlier file of the list got too, or that a member kept
// from the archive has.
std::string NameChangedNotice(const std::filesystem::path& source, const std::string& stored,
                              const std::string& code_page);
std::string SameStoredNameNotice(const std::filesystem::path& source,
                                 const std::filesystem::path& earlier, const std::string& stored);
std::string SameNameAsMemberNotice(const std::filesystem::path& source, const std::string& stored);

// "List file "%s" has a NUL byte in line N" ("The list on standard input"
// for an empty `list`): a list of names one a line that holds a NUL byte,
// which no name can hold (a list written for --null, one name ended by a
// NUL byte after another).
ArchiveError ListHasNulError(const std::filesystem::path& list, std::size_t line);

}  // namespace maf
