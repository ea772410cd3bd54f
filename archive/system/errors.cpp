/*
 * Builds the text of the library's exceptions and notices. Error-class constructors and factory
 * functions each format one message around a path shown through ExpandedPath, often followed by
 * the system's words for an error number. UserMessage turns a caught ArchiveError into the line
 * shown to the user. It adds what ReadError and SourceError leave out of their own messages.
 * TrimErrorText is the shared helper that cuts trailing blanks, line breaks and full stops off a
 * system's text.
 */
#include "maf/errors.h"

#include "maf/paths.h"
#include "system/error_text.h"

namespace maf {
namespace {

// Produces the form "head \"path\". text", used wherever a constructor receives an error number
// instead of a reason.
std::string Quoted(const char* head, const std::filesystem::path& path, int system_error) {
  return std::string(head) + " \"" + ExpandedPath(path) + "\". " + SystemErrorText(system_error);
}

// A source's path as notices show it: UTF-8 on Windows; elsewhere its bytes
// as they are, so that a name that is not UTF-8 keeps bytes that tell it
// from another (the printer escapes them).
std::string ShownPath(const std::filesystem::path& path) {
#ifdef _WIN32
  // Paths are wide on Windows, so they are converted to UTF-8 for notices.
  return PathToUtf8(path);
#else
  return path.native();
#endif
}

}  // namespace

namespace detail {

// Strips only from the end, in any mix: "Access is denied.\r\n" becomes "Access is denied". Text
// made only of these characters becomes empty.
void TrimErrorText(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' ||
                           text.back() == '\t' || text.back() == '.')) {
    text.pop_back();
  }
}

}  // namespace detail

// Two forms of the same message: this one quotes the system's words for an error number, while the
// next takes the caller's own sentence as the reason.
CreateError::CreateError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot create file", path, system_error), path) {}

CreateError::CreateError(const std::filesystem::path& path, const std::string& reason)
    : ArchiveError("Cannot create file \"" + ExpandedPath(path) + "\". " + reason, path) {}

CreateFolderError::CreateFolderError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot create folder", path, system_error), path) {}

OpenError::OpenError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot open file", path, system_error), path) {}

// Holds only a fixed head; UserMessage later adds the path and a reason, and reads an error number
// of 0 as a file that ended early.
ReadError::ReadError(const std::filesystem::path& path, int system_error)
    : ArchiveError("Stream read error", path), system_error_(system_error) {}

// The number is kept so that UserMessage can add the system's words when SourceErrorText names
// only the number.
SourceError::SourceError(const std::filesystem::path& path, int system_error)
    : ArchiveError(SourceErrorText(system_error), path), system_error_(system_error) {}

// Like CreateError, with an error-number form and a form that takes the caller's reason.
WriteError::WriteError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot write file", path, system_error), path) {}

WriteError::WriteError(const std::filesystem::path& path, const std::string& reason)
    : ArchiveError("Cannot write file \"" + ExpandedPath(path) + "\". " + reason, path) {}

// The caller's why completes the sentence "cannot be read: ...", so it starts in lower case.
ForeignArchiveError::ForeignArchiveError(const std::filesystem::path& archive,
                                         const std::string& why)
    : ArchiveError("Archive \"" + ExpandedPath(archive) + "\" cannot be read: " + why, archive) {}

// Here 2 GiB limits the size of a single file; ArchiveTooLargeError instead limits the archive's
// total as files are added.
PackError SourceTooLargeError(const std::filesystem::path& source) {
  return PackError(
      "File \"" + ExpandedPath(source) + "\" is too large for a MAF archive (2 GiB or more)",
      source);
}

PackError ArchiveTooLargeError(const std::filesystem::path& source) {
  return PackError("The archive would grow beyond 2 GiB at file \"" + ExpandedPath(source) + "\"",
                   source);
}

// Messages for members of another archive name both the member and that archive, and carry the
// other archive's path.
PackError ForeignMemberTooLargeError(const std::filesystem::path& other,
                                     const std::string& member) {
  return PackError("Member \"" + member + "\" of \"" + ExpandedPath(other) +
                       "\" is too large for a MAF archive (2 GiB or more)",
                   other);
}

PackError ForeignArchiveTooLargeError(const std::filesystem::path& other,
                                      const std::string& member) {
  return PackError("The archive would grow beyond 2 GiB at member \"" + member + "\" of \"" +
                       ExpandedPath(other) + "\"",
                   other);
}

// The count is 64-bit, so a number of files beyond the 32-bit member count can still be shown.
PackError TooManyFilesError(const std::filesystem::path& archive, std::uint64_t count) {
  return PackError("Too many files for one MAF archive: " + std::to_string(count), archive);
}

PackError SourceChangedError(const std::filesystem::path& source) {
  return PackError(
      "File \"" + ExpandedPath(source) + "\" changed its size while it was being packed", source);
}

PackError SourceIsFolderError(const std::filesystem::path& source) {
  return PackError("\"" + ExpandedPath(source) + "\" is a folder; only files can be packed",
                   source);
}

PackError SourceNotRegularError(const std::filesystem::path& source, const std::string& kind) {
  return PackError("File \"" + ExpandedPath(source) + "\" is a " + kind +
                       ", not a regular file; only regular files can be packed",
                   source);
}

// Carries no path, only the member's name, unlike ArchiveTooLargeError.
PackError ArchiveTooLargeAtMemberError(const std::string& member) {
  return PackError("The archive would grow beyond 2 GiB at member \"" + member + "\"");
}

// The name's length is measured after encoding in code_page, which is why the message names the
// code page.
PackError NameTooLongError(const std::string& name, const std::string& code_page) {
  return PackError("Name \"" + name + "\" is longer than 255 bytes in " + code_page);
}

PackError NameNotInCodePageError(const std::string& name, const std::string& code_page) {
  return PackError("Name \"" + name + "\" has characters that " + code_page + " cannot hold");
}

ForeignArchiveError ForeignMemberChangedError(const std::filesystem::path& other,
                                              const std::string& member) {
  return ForeignArchiveError(other, "member \"" + member +
                                        "\" reads differently the second time; the archive "
                                        "changed while it was being packed");
}

ForeignArchiveError ForeignArchiveChangedError(const std::filesystem::path& other) {
  return ForeignArchiveError(other, "it changed while it was being packed");
}

ArchiveError NoMemberError(const std::filesystem::path& archive, const std::string& member) {
  return ArchiveError("Archive \"" + ExpandedPath(archive) + "\" has no member " + member, archive);
}

ArchiveError MountPointError(const std::filesystem::path& mountpoint, int system_error) {
  return ArchiveError(Quoted("Cannot mount on", mountpoint, system_error), mountpoint);
}

// Busy reports an archive found in use before an edit; ArchiveChangedError reports one changed
// during the edit, which was then abandoned.
ArchiveError ArchiveBusyError(const std::filesystem::path& archive) {
  return ArchiveError("Archive \"" + ExpandedPath(archive) +
                          "\" is being changed by another program; try again when it has finished",
                      archive);
}

ArchiveError ArchiveChangedError(const std::filesystem::path& archive) {
  return ArchiveError("Archive \"" + ExpandedPath(archive) +
                          "\" was changed by another program during the edit; the edit was not "
                          "made, try again",
                      archive);
}

ArchiveError ArchiveReadOnlyError(const std::filesystem::path& archive) {
  return ArchiveError("Archive \"" + ExpandedPath(archive) + "\" is read-only", archive);
}

// A notice string, not an exception, for a leftover file that was removed.
std::string LeftoverRemovedNotice(const std::filesystem::path& leftover) {
  return "Removed \"" + ExpandedPath(leftover) + "\", left behind by an interrupted write";
}

ArchiveError NoFileMatchesError(const std::filesystem::path& pattern) {
  return ArchiveError("No file matches \"" + ExpandedPath(pattern) + "\"", pattern);
}

std::string UserMessage(const ArchiveError& error) {
  // SourceError is tested before ReadError, and the first matching type decides the message; any
  // other error keeps its own what().
  if (const auto* source = dynamic_cast<const SourceError*>(&error)) {
    std::string message = ExpandedPath(error.path()) + ": " + error.what();
    // The table's words for the failures it knows stay as they are; a bare
    // number gets the system's words for it.
    if (message.ends_with(": I/O error " + std::to_string(source->system_error()))) {
      message += " (" + SystemErrorText(source->system_error()) + ")";
    }
    return message;
  }
  if (const auto* read = dynamic_cast<const ReadError*>(&error)) {
    // An error number of 0 means the file ended early, not that the system reported a failure.
    const std::string reason = read->system_error() != 0 ? SystemErrorText(read->system_error())
                                                         : "It ended before the bytes expected";
    // Without a path, the fixed "Stream read error" stays as the head of the message.
    if (error.path().empty()) return std::string(error.what()) + ": " + reason;
    return "Cannot read file \"" + ExpandedPath(error.path()) + "\". " + reason;
  }
  return error.what();
}

// Uses the same wording as Damaged in reader.cpp, returned here as an exception.
DamagedArchiveError DamagedArchive(const std::filesystem::path& archive, const std::string& why) {
  return DamagedArchiveError("Archive \"" + ExpandedPath(archive) + "\" is damaged: " + why,
                             archive);
}

// The suffix is appended to why, giving "Archive \"a\" is damaged: <why>, a possible archive bomb;
// nothing was extracted".
DamagedArchiveError PossibleArchiveBomb(const std::filesystem::path& archive,
                                        const std::string& why) {
  return DamagedArchive(archive, why + ", a possible archive bomb; nothing was extracted");
}

ArchiveError NoApplicationError(const std::filesystem::path& file) {
  return ArchiveError(
      "Cannot open file \"" + ExpandedPath(file) + "\". No application is set up to open it", file);
}

// Takes a reason sentence, where CreateFolderError takes an error number.
ArchiveError FolderNotCreatedError(const std::filesystem::path& folder, const std::string& reason) {
  return ArchiveError("Cannot create folder \"" + ExpandedPath(folder) + "\". " + reason, folder);
}

ForeignArchiveError ForeignGzipDataError(const std::filesystem::path& other,
                                         const std::string& why) {
  return ForeignArchiveError(other, "its gzip data is damaged: " + why);
}

PackError ForeignNameNotInCodePageError(const std::filesystem::path& other,
                                        const std::string& member, const std::string& code_page) {
  return PackError("Name of member \"" + member + "\" of \"" + ExpandedPath(other) +
                       "\" has characters that " + code_page + " cannot hold",
                   other);
}

// Notices use ShownPath rather than ExpandedPath, so a source's name keeps its own bytes for the
// printer to escape.
std::string NameChangedNotice(const std::filesystem::path& source, const std::string& stored,
                              const std::string& code_page) {
  return "Name \"" + ShownPath(source) + "\" stored as \"" + stored + "\" in " + code_page;
}

// The earlier file is named first and the later one second.
std::string SameStoredNameNotice(const std::filesystem::path& source,
                                 const std::filesystem::path& earlier, const std::string& stored) {
  return "Files \"" + ShownPath(earlier) + "\" and \"" + ShownPath(source) +
         "\" are both stored as \"" + stored + "\"";
}

std::string SameNameAsMemberNotice(const std::filesystem::path& source, const std::string& stored) {
  return "File \"" + ShownPath(source) + "\" stored as \"" + stored +
         "\", a name a member of the archive already has";
}

// An empty list path stands for standard input; the line number is reported as the caller gives
// it.
ArchiveError ListHasNulError(const std::filesystem::path& list, std::size_t line) {
  const std::string which =
      list.empty() ? "The list on standard input" : "List file \"" + ExpandedPath(list) + "\"";
  return ArchiveError(which + " has a NUL byte in line " + std::to_string(line) +
                          "; a list of names each ended by a NUL byte is read with --null",
                      list);
}

}  // namespace maf
