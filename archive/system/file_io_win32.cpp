// Win32 implementation of file_io.h. Paths go to the system as UTF-16;
// error numbers are GetLastError() values.
#include <windows.h>
// The macro for ReplaceFileW would rename this library's function.
#undef ReplaceFile
#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/paths.h"
#include "maf/process_end.h"
#include "maf/unicode.h"
#include "system/file_io.h"

namespace maf {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// ReadFile and WriteFile count in DWORDs: larger transfers go in pieces.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

HANDLE Win(File::NativeHandle handle) { return static_cast<HANDLE>(handle); }

int LastError() { return static_cast<int>(GetLastError()); }

// From this length on, a path is given to the system in the extended form:
// MAX_PATH less the 12 characters that CreateDirectoryW keeps back for an
// 8.3 name.
constexpr std::size_t kLongPath = MAX_PATH - 12;

bool StartsWithDrive(std::wstring_view text) {
  return text.size() >= 3 &&
         ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
         text[1] == L':' && text[2] == L'\\';
}

// A name that stays inside its folder: no separator, no stream suffix, not
// the folder itself or its parent.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

// Whether `path` names a device rather than a file on one: the system
// makes the names it reserves (NUL, COM1, "C:\\dir\\CON") into
// "\\.\NUL" and the like, a device's own name with nothing below it.
bool IsDevicePath(const std::filesystem::path& path) {
  const std::wstring full = AbsolutePath(path).native();
  return full.starts_with(L"\\\\.\\") && full.find(L'\\', 4) == std::wstring::npos;
}

// Whether `path` names a named pipe, which Windows keeps in a namespace of
// its own (\\.\pipe\NAME): opening one connects to it, and takes one of
// the instances its server offers.
bool IsPipePath(const std::filesystem::path& path) {
  const std::wstring full = AbsolutePath(path).native();
  return full.size() > 9 && (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) &&
         CompareStringOrdinal(full.c_str() + 4, 5, L"pipe\\", 5, TRUE) == CSTR_EQUAL;
}

// What a source that is no file on a disk is, by its name alone, so that it
// is refused unopened: "named pipe", "device", or nothing.
const char* SpecialSourceKind(const std::filesystem::path& path) {
  if (IsPipePath(path)) return "named pipe";
  if (IsDevicePath(path)) return "device";
  return nullptr;
}

bool IsTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Gives the open file `to` the DACL of the file at `from`. Entries it
// inherits from its folder stay inherited, so that a change to the folder's
// permissions still reaches the new file; a DACL protected from
// inheritance stays protected.
void CopyPermissions(const std::wstring& from, HANDLE to) {
  const HANDLE old_file = CreateFileW(from.c_str(), READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (old_file == INVALID_HANDLE_VALUE) return;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetSecurityInfo(old_file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &descriptor);
  CloseHandle(old_file);
  if (got != ERROR_SUCCESS) return;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION inheritance = (control & SE_DACL_PROTECTED)
                                                 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION;
    SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance, nullptr, nullptr,
                    dacl, nullptr);
  }
  LocalFree(descriptor);
}

// How long a replacement waits for others to close the file it replaces,
// and how often it tries.
constexpr ULONGLONG kReplaceWaitMilliseconds = 2000;
constexpr DWORD kReplaceRetryMilliseconds = 10;

// Whether a failure to replace the file `target` may be that another
// program has it open, which passes, rather than a folder or a read-only
// file in the way, which stays.
bool MayBeOpenElsewhere(DWORD error, const std::wstring& target) {
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

}  // namespace

std::wstring SystemPath(const std::filesystem::path& path) {
  std::wstring full = AbsolutePath(path).native();
  if (full.size() < kLongPath) return full;
  // \\?\ and \\.\ paths go to the system as they are.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (StartsWithDrive(full)) return L"\\\\?\\" + full;
  return full;
}

void File::CloseQuietly() noexcept {
  if (handle_ != kNoHandle) CloseHandle(Win(handle_));
  handle_ = kNoHandle;
}

File File::OpenForReading(const std::filesystem::path& path, FileRole role) {
  // Opening a device can wait for it or change its state, and opening a
  // pipe connects to it: a source that names one (NUL, COM1, CON, \\.\NUL,
  // \\.\pipe\NAME) is refused unopened.
  if (role == FileRole::kSource) {
    if (const char* kind = SpecialSourceKind(path)) throw SourceNotRegularError(path, kind);
  }
  // Others may go on reading, writing, renaming and deleting, as they may on
  // POSIX systems; the writer notices a source that changes meanwhile.
  const HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  int error = handle == INVALID_HANDLE_VALUE ? LastError() : 0;
  File file;
  if (error == 0) {
    file = File(handle, path, role);
    // Windows refuses to open a folder this way; some file systems that
    // emulate it do not, so the refusal is made the same here.
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && role == FileRole::kSource) {
      // A console, a pipe or a device, which has no file information: its
      // size says nothing of its data.
      throw SourceNotRegularError(path, type == FILE_TYPE_PIPE ? "named pipe" : "device");
    } else if (type != FILE_TYPE_DISK) {
      // Opened as an archive, it has no bytes to show, as a named pipe
      // opened without waiting has none on POSIX systems; what measures it
      // as a source then refuses it by its name.
    } else if (!GetFileInformationByHandle(handle, &info)) {
      error = LastError();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      error = ERROR_ACCESS_DENIED;
    } else {
      file.opened_size_ =
          (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow};
    }
  }
  if (error != 0) {
    if (role == FileRole::kArchive) throw OpenError(path, error);
    throw SourceError(path, error);
  }
  return file;
}

std::uint64_t MeasureSource(const std::filesystem::path& path) {
  if (const char* kind = SpecialSourceKind(path)) throw SourceNotRegularError(path, kind);
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw SourceIsFolderError(path);
  }
  // Opened as in the data pass, so a file another program holds without
  // sharing is refused before anything is written.
  return File::OpenForReading(path, FileRole::kSource).opened_size();
}

std::filesystem::path ResolveOutputPath(const std::filesystem::path& path) {
  // Links are rare on Windows and replacing one replaces the link itself,
  // as Windows programs do.
  return path;
}

File File::CreateNew(const std::filesystem::path& path,
                     const std::filesystem::path& reported_path) {
  // CREATE_NEW fails on any existing name, a link included.
  const HANDLE handle =
      CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw CreateError(reported_path, LastError());
  File file(handle, path, FileRole::kOutput);
  file.reported_path_ = reported_path;
  return file;
}

std::uint64_t File::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Win(handle_), &size)) Fail(LastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const auto want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(Win(handle_), out + done, want, &got, &position)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      Fail(static_cast<int>(error));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool File::ReadWhole(void* buffer, std::size_t n) { return ReadAt(0, buffer, n) == n && EndsAt(n); }

void File::Write(const void* data, std::size_t n) {
  const auto* in = static_cast<const char*>(data);
  while (n > 0) {
    // Both offset words all ones: at the end of the file, wherever a
    // positioned read has left the file pointer.
    OVERLAPPED position{};
    position.Offset = 0xFFFFFFFF;
    position.OffsetHigh = 0xFFFFFFFF;
    const auto want = static_cast<DWORD>(std::min(n, kMaxTransfer));
    DWORD put = 0;
    if (!WriteFile(Win(handle_), in, want, &put, &position)) Fail(LastError());
    if (put == 0) Fail(ERROR_DISK_FULL);
    in += put;
    n -= put;
  }
}

void File::Sync() {
  if (!FlushFileBuffers(Win(handle_))) Fail(LastError());
}

void File::StartWriteBack(std::uint64_t, std::uint64_t) noexcept {
  // Windows' cache manager writes behind on its own.
}

namespace {

// The locks' bytes, far beyond the 2 GiB a MAF archive can reach: Windows'
// locks stop reads of the bytes they cover, and readers must go on. The
// first is the editors' lock of an archive; the second is held by a file
// being written, until it is closed under its final name.
constexpr DWORD kLocksHigh = 0x7FFFFFFF;
constexpr DWORD kEditorsLock = 0;
constexpr DWORD kSuccessorLock = 1;

// False when another open file holds the byte; true when it is taken, or
// when the failure leaves nothing to wait for.
bool LockByte(HANDLE handle, DWORD byte) {
  OVERLAPPED position{};
  position.Offset = byte;
  position.OffsetHigh = kLocksHigh;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &position) ||
         GetLastError() != ERROR_LOCK_VIOLATION;
}

void UnlockByte(HANDLE handle, DWORD byte) {
  OVERLAPPED position{};
  position.Offset = byte;
  position.OffsetHigh = kLocksHigh;
  UnlockFileEx(handle, 0, 1, 0, &position);
}

// Whether a temporary file beside `archive`, of a writer that is about to
// put it in the archive's place, holds the successor's lock.
bool SuccessorPending(const std::filesystem::path& archive) {
  const std::filesystem::path full = AbsolutePath(archive);
  const std::string stem = TemporaryStem(NameInFolder(full.filename()));
  const std::filesystem::path folder = full.parent_path();
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileW(SystemPath(folder / Utf8ToPath(stem + ".*.tmp")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool pending = false;
  do {
    const std::string name =
        Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(found.cFileName)));
    if (LeftoverPid(name, stem) == 0) continue;
    const HANDLE file = CreateFileW(SystemPath(folder / Utf8ToPath(name)).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // Windows opens no file that is to be removed when closed: a file
      // not yet kept, of a writer that runs.
      pending = GetLastError() == ERROR_ACCESS_DENIED;
      continue;
    }
    if (LockByte(file, kSuccessorLock)) {
      UnlockByte(file, kSuccessorLock);
    } else {
      pending = true;
    }
    CloseHandle(file);
  } while (!pending && FindNextFileW(search, &found));
  FindClose(search);
  return pending;
}

}  // namespace

bool File::RemoveWhenClosed(bool remove) noexcept {
  if (handle_ == kNoHandle) return false;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(Win(handle_), FileDispositionInfo, &disposition,
                                    sizeof disposition);
}

bool File::TryLock() noexcept {
  const HANDLE handle = Win(handle_);
  if (!LockByte(handle, kEditorsLock)) return false;
  if (role_ == FileRole::kOutput) {
    LockByte(handle, kSuccessorLock);
    return true;
  }
  try {
    if (role_ == FileRole::kArchive && SuccessorPending(path_)) {
      UnlockByte(handle, kEditorsLock);
      return false;
    }
  } catch (...) {
    // Out of memory for the names: the lock taken is what can be had.
  }
  return true;
}

namespace {

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
          (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
          static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                    info.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace

bool File::ReadOnly() {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Win(handle_), &info)) Fail(LastError());
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FileIdentity File::Identity() {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Win(handle_), &info)) Fail(LastError());
  return IdentityFrom(info);
}

void File::Close() {
  if (handle_ == kNoHandle) return;
  const HANDLE handle = Win(handle_);
  handle_ = kNoHandle;
  if (!CloseHandle(handle)) Fail(LastError());
}

std::uint64_t File::AppendFrom(File& from, std::uint64_t from_offset, std::uint64_t n) {
  return AppendBuffered(from, from_offset, n);
}

Folder::Folder(const std::filesystem::path& path, const std::filesystem::path& reported_path)
    : path_(path) {
  const std::filesystem::path& reported = reported_path.empty() ? path : reported_path;
  // Held without delete sharing, so that the folder cannot be renamed or
  // removed while files are created in it.
  const HANDLE handle =
      CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A missing folder is a missing part of the path of every file that
    // was to be made in it, whichever part is missing.
    const DWORD error = GetLastError();
    throw CreateError(
        reported, static_cast<int>(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error));
  }
  BY_HANDLE_FILE_INFORMATION info;
  int error = 0;
  if (!GetFileInformationByHandle(handle, &info)) {
    error = LastError();
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_DIRECTORY;
  }
  if (error != 0) {
    CloseHandle(handle);
    throw CreateError(reported, error);
  }
  handle_ = handle;
}

Folder::~Folder() {
  if (handle_ != File::kNoHandle) CloseHandle(Win(handle_));
}

namespace {

// Held from making a file to marking it for removal, and from unmarking a
// file to its having its final name: a process ended by HoldFileCreation's
// caller never leaves a file that is neither marked nor kept.
std::mutex& CreationMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void HoldFileCreation() noexcept {
  // Never let go: the process ends right after.
  CreationMutex().lock();
}

File Folder::CreateNew(const std::string& name, const std::string& reported_name) {
  const std::filesystem::path reported = path_ / Utf8ToPath(reported_name);
  if (!IsPlainName(name)) throw CreateError(reported, ERROR_INVALID_NAME);
  const std::filesystem::path path = path_ / Utf8ToPath(name);
  const std::lock_guard<std::mutex> creating(CreationMutex());
  // Shared for deletion, which renaming needs: the file takes its final
  // name while still open (PendingFile::CommitReplacing). Opened to be
  // removed, and to take the permissions of the file it replaces.
  const HANDLE handle = CreateFileW(
      SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (IsTaken(error)) return File();
    throw CreateError(reported, static_cast<int>(error));
  }
  File file(handle, path, FileRole::kOutput);
  file.reported_path_ = reported;
  // Removed by the system unless kept: a process that is ended, by Ctrl+C,
  // by the Task Manager or by a crash, leaves no partial file behind.
  file.RemoveWhenClosed(true);
  return file;
}

bool Folder::RenameNoReplace(const std::string& from, const std::string& to) {
  const std::filesystem::path target = path_ / Utf8ToPath(to);
  if (!IsPlainName(from) || !IsPlainName(to)) throw CreateError(target, ERROR_INVALID_NAME);
  if (MoveFileExW(SystemPath(path_ / Utf8ToPath(from)).c_str(), SystemPath(target).c_str(),
                  MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = GetLastError();
  // A folder of that name is refused as "access denied": still a taken name.
  if (IsTaken(error) || Exists(to)) return false;
  throw CreateError(target, static_cast<int>(error));
}

bool Folder::RenameOpenNoReplace(File& file, const std::string& from, const std::string& to) {
  const std::filesystem::path target = path_ / Utf8ToPath(to);
  if (!IsPlainName(from) || !IsPlainName(to)) throw CreateError(target, ERROR_INVALID_NAME);
  // Renamed through its own handle while still marked for removal, then
  // kept: ended between the two, the process leaves nothing at all.
  const std::wstring target_text = SystemPath(target);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target_text.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target_text.size() * sizeof(wchar_t));
  std::copy(target_text.begin(), target_text.end(), rename->FileName);
  const HANDLE handle = Win(file.native_handle());
  if (SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                 static_cast<DWORD>(buffer.size()))) {
    if (!file.RemoveWhenClosed(false)) throw CreateError(target, LastError());
    return true;
  }
  const DWORD error = GetLastError();
  if (IsTaken(error) || Exists(to)) return false;
  // A system that renames no file marked for removal: it is kept first,
  // and named before the process may end.
  const std::lock_guard<std::mutex> naming(CreationMutex());
  if (!file.RemoveWhenClosed(false)) throw CreateError(target, static_cast<int>(error));
  if (RenameNoReplace(from, to)) return true;
  file.RemoveWhenClosed(true);
  return false;
}

File Folder::CreateUnnamed(const std::filesystem::path&) {
  // Windows names every file it creates.
  return File();
}

bool Folder::LinkUnnamed(File&, const std::string& name) {
  throw CreateError(path_ / Utf8ToPath(name), ERROR_NOT_SUPPORTED);
}

void Folder::Replace(const std::string& from, const std::string& to) {
  const std::filesystem::path target = path_ / Utf8ToPath(to);
  const std::wstring source_text = SystemPath(path_ / Utf8ToPath(from));
  const std::wstring target_text = SystemPath(target);
  // Windows replaces no file that is open, and others open an archive for
  // a moment: an editor waiting for the lock looks at it, a reader lists
  // it, a virus scanner checks it. The replacement is tried again until
  // they let go, for as long as an editor waits for another.
  const ULONGLONG deadline = GetTickCount64() + kReplaceWaitMilliseconds;
  for (;;) {
    if (MoveFileExW(source_text.c_str(), target_text.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return;
    }
    const DWORD error = GetLastError();
    if (!MayBeOpenElsewhere(error, target_text) || GetTickCount64() >= deadline) {
      throw CreateError(target, static_cast<int>(error));
    }
    Sleep(kReplaceRetryMilliseconds);
  }
}

void Folder::CopyAttributes(const std::string& name, File& file) noexcept {
  // The attributes the user set on the file replaced (hidden, system, not
  // indexed) are kept, and so are its permissions: who may read, change or
  // remove it (its DACL), which a new file would otherwise take from its
  // folder. (ReplaceFileW would keep both, but Wine's neither keeps the
  // attributes nor cleans up after a failure.)
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  try {
    const std::wstring old_path = SystemPath(path_ / Utf8ToPath(name));
    const DWORD attributes = GetFileAttributesW(old_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    FILE_BASIC_INFO info{};
    info.FileAttributes = (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(Win(file.native_handle()), FileBasicInfo, &info, sizeof info);
    CopyPermissions(old_path, Win(file.native_handle()));
  } catch (...) {
    // Out of memory for the path: the new file keeps its own attributes.
  }
}

void Folder::RemoveQuietly(const std::string& name) noexcept {
  try {
    DeleteFileW(SystemPath(path_ / Utf8ToPath(name)).c_str());
  } catch (...) {
    // Out of memory for the path: nothing more can be done on the way out.
  }
}

std::optional<FileIdentity> Folder::IdentityOf(const std::string& name) const {
  try {
    const HANDLE handle =
        CreateFileW(SystemPath(path_ / Utf8ToPath(name)).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return IdentityFrom(info);
  } catch (...) {
    return std::nullopt;
  }
}

void Folder::Flush() noexcept {
  // MOVEFILE_WRITE_THROUGH and ReplaceFileW make names durable themselves.
}

std::vector<std::string> Folder::RemoveLeftovers(const std::string& stem) noexcept {
  std::vector<std::string> removed;
  try {
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW(SystemPath(path_ / Utf8ToPath(stem + ".*.tmp")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return removed;
    do {
      const std::string name =
          Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(found.cFileName)));
      const std::uint64_t pid = LeftoverPid(name, stem);
      if (pid == 0 || ProcessRuns(pid)) continue;
      // Opened without sharing, so a file that any process still has open
      // is left alone; removed when this handle closes.
      const HANDLE file =
          CreateFileW(SystemPath(path_ / Utf8ToPath(name)).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (file == INVALID_HANDLE_VALUE) continue;
      FILE_DISPOSITION_INFO disposition{TRUE};
      if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        removed.push_back(name);
      }
      CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  } catch (...) {
    // Out of memory for a name: what was removed so far is reported.
  }
  return removed;
}

bool Folder::Exists(const std::string& name) const {
  return GetFileAttributesW(SystemPath(path_ / Utf8ToPath(name)).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<Folder> Folder::OpenSubfolder(const std::string& name) {
  const std::filesystem::path path = path_ / Utf8ToPath(name);
  if (!IsPlainName(name)) throw CreateError(path, ERROR_INVALID_NAME);
  if (!CreateDirectoryW(SystemPath(path).c_str(), nullptr)) {
    const DWORD error = GetLastError();
    if (!IsTaken(error)) throw CreateError(path, static_cast<int>(error));
  }
  // The reparse point itself is opened, never where it leads: a link or a
  // junction of that name is a taken name. Held without delete sharing, as
  // every Folder is, so that it cannot be swapped while in use.
  const HANDLE handle =
      CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw CreateError(path, LastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    const int error = LastError();
    CloseHandle(handle);
    throw CreateError(path, error);
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::unique_ptr<Folder>(new Folder(handle, path));
}

std::string NameInFolder(const std::filesystem::path& file_name) {
  return Utf16ToUtf8(PathToUtf16(file_name));
}

bool MakeFolder(const std::filesystem::path& path) {
  if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return false;
  throw CreateFolderError(path, static_cast<int>(error));
}

void RemoveQuietly(const std::filesystem::path& path) noexcept {
  try {
    DeleteFileW(SystemPath(path).c_str());
  } catch (...) {
    // Out of memory for the path: nothing more can be done on the way out.
  }
}

std::string RandomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(8, 'x');
  for (char& c : out) c = kAlphabet[generator() % (sizeof kAlphabet - 1)];
  return out;
}

int RemoveOnSignal(const std::filesystem::path&) { return -1; }
void KeepOnSignal(int) noexcept {}

std::uint64_t CurrentProcessId() noexcept { return GetCurrentProcessId(); }

bool ProcessRuns(std::uint64_t pid) noexcept {
  if (pid == 0 || pid > 0xFFFFFFFFu) return true;
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}

}  // namespace maf
