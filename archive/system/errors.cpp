#include "maf/errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>

#include "maf/paths.h"
#include "maf/unicode.h"

namespace maf {
namespace {

std::string Quoted(const char* head, const std::filesystem::path& path, int system_error) {
  return std::string(head) + " \"" + ExpandedPath(path) + "\". " + SystemErrorText(system_error);
}

}  // namespace

bool IsNotFoundError(int system_error) {
#ifdef _WIN32
  return system_error == ERROR_FILE_NOT_FOUND || system_error == ERROR_PATH_NOT_FOUND ||
         system_error == ERROR_INVALID_NAME;
#else
  return system_error == ENOENT || system_error == ENOTDIR;
#endif
}

std::string SystemErrorText(int system_error) {
#ifdef _WIN32
  // The system's message table, in the user's language, as UTF-8.
  std::string text;
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(system_error), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      nullptr);
  if (length > 0 && buffer != nullptr) {
    text = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
  } else {
    text = "Unknown error " + std::to_string(system_error);
  }
  if (buffer != nullptr) LocalFree(buffer);
#else
  std::string text = std::system_category().message(system_error);
#endif
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' ||
                           text.back() == '\t' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

std::string SourceErrorText(int system_error) {
#ifdef _WIN32
  switch (system_error) {
    case 2:
      return "The specified file was not found";
    case 3:
      return "The specified path was not found";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
  }
#else
  switch (system_error) {
    case ENOENT:
      return "The specified file was not found";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
  }
#endif
  return "I/O error " + std::to_string(system_error);
}

CreateError::CreateError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot create file", path, system_error), path) {}

CreateError::CreateError(const std::filesystem::path& path, const std::string& reason)
    : ArchiveError("Cannot create file \"" + ExpandedPath(path) + "\". " + reason, path) {}

CreateFolderError::CreateFolderError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot create folder", path, system_error), path) {}

OpenError::OpenError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot open file", path, system_error), path) {}

ReadError::ReadError(const std::filesystem::path& path) : ArchiveError("Stream read error", path) {}

SourceError::SourceError(const std::filesystem::path& path, int system_error)
    : ArchiveError(SourceErrorText(system_error), path), system_error_(system_error) {}

WriteError::WriteError(const std::filesystem::path& path, int system_error)
    : ArchiveError(Quoted("Cannot write file", path, system_error), path) {}

ForeignArchiveError::ForeignArchiveError(const std::filesystem::path& archive,
                                         const std::string& why)
    : ArchiveError("Archive \"" + ExpandedPath(archive) + "\" cannot be read: " + why, archive) {}

PackError SourceTooLargeError(const std::filesystem::path& source) {
  return PackError(
      "File \"" + ExpandedPath(source) + "\" is too large for a MAF archive (2 GiB or more)",
      source);
}

PackError ArchiveTooLargeError(const std::filesystem::path& source) {
  return PackError("The archive would grow beyond 2 GiB at file \"" + ExpandedPath(source) + "\"",
                   source);
}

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

PackError ArchiveTooLargeAtMemberError(const std::string& member) {
  return PackError("The archive would grow beyond 2 GiB at member \"" + member + "\"");
}

PackError NameTooLongError(const std::string& name, const std::string& code_page) {
  return PackError("Name \"" + name + "\" is longer than 255 bytes in " + code_page);
}

PackError NameNotInCodePageError(const std::string& name, const std::string& code_page) {
  return PackError("Name \"" + name + "\" has characters that " + code_page + " cannot hold");
}

std::string UserMessage(const ArchiveError& error) {
  if (dynamic_cast<const SourceError*>(&error) != nullptr) {
    return ExpandedPath(error.path()) + ": " + error.what();
  }
  return error.what();
}

DamagedArchiveError DamagedArchive(const std::filesystem::path& archive, const std::string& why) {
  return DamagedArchiveError("Archive \"" + ExpandedPath(archive) + "\" is damaged: " + why,
                             archive);
}

DamagedArchiveError PossibleArchiveBomb(const std::filesystem::path& archive,
                                        const std::string& why) {
  return DamagedArchive(archive, why + ", a possible archive bomb; nothing was extracted");
}

ArchiveError NoApplicationError(const std::filesystem::path& file) {
  return ArchiveError(
      "Cannot open file \"" + ExpandedPath(file) + "\". No application is set up to open it", file);
}

ArchiveError FolderNotCreatedError(const std::filesystem::path& folder, const std::string& reason) {
  return ArchiveError("Cannot create folder \"" + ExpandedPath(folder) + "\". " + reason, folder);
}

}  // namespace maf
