// Small helpers for the tests: a temporary folder per test, whole-file
// reads and writes, and (from maf_bytes.h) MAF archives built byte by byte.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "maf/errors.h"
#include "maf/paths.h"
#include "maf_bytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace maf::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    // A name no other test, of this process or another, has taken: made
    // only when nothing has it yet.
    static thread_local std::mt19937_64 random{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path path = base / ("quorvel-test-" + std::to_string(random() % 1000000000));
      std::error_code ec;
      if (std::filesystem::create_directory(path, ec)) {
        path_ = std::move(path);
        return;
      }
      if (ec) throw std::filesystem::filesystem_error("cannot create a temporary folder", path, ec);
    }
    throw std::runtime_error("cannot create a temporary folder");
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A test with a temporary folder to put source files in.
class FolderTest : public ::testing::Test {
 protected:
  // A file of `bytes` at `name` (UTF-8, "/" between folders) in the folder.
  std::filesystem::path Source(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = (folder_ / Utf8ToPath(name)).make_preferred();
    WriteBytes(path, bytes);
    return path;
  }

  TempFolder folder_;
};

// A path as the library's messages and stored names spell it: the system's
// bytes on POSIX systems, UTF-8 on Windows.
inline std::string Text(const std::filesystem::path& path) {
#ifdef _WIN32
  return PathToUtf8(path);
#else
  return path.string();
#endif
}

// `path` below its folder in the tests' notation, folders separated by
// "/" on every system; on POSIX systems a backslash is part of a name.
inline std::string Relative(const std::filesystem::path& path) {
  std::string text = Text(path);
#ifdef _WIN32
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
#endif
  return text;
}

// The separator of folders in the paths of this system, as stored names
// and messages spell it.
inline const std::string kSeparator(1,
                                    static_cast<char>(std::filesystem::path::preferred_separator));

// A path written with "/" between folders, as this system writes it: with
// backslashes on Windows, where maf prints paths so.
inline std::string Native(std::string text) {
#ifdef _WIN32
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
#endif
  return text;
}

// A stored name (UTF-8, nothing else to escape) as listings show it: its
// backslashes doubled, so that every name reads back unambiguously.
inline std::string Listed(std::string name) {
  for (std::size_t at = 0; (at = name.find('\\', at)) != std::string::npos; at += 2) {
    name.insert(at, 1, '\\');
  }
  return name;
}

// How names show the byte windows-1251 leaves undefined, 0x98: read as
// the replacement character, or on Windows as the system reads it, as the
// C1 control of its number, which is shown escaped byte by byte.
#ifdef _WIN32
inline const std::string kUndefinedByteShown = "\\302\\230";
#else
inline const std::string kUndefinedByteShown = "\uFFFD";
#endif

// The system's words for the faults the tests cause, as messages quote
// them: POSIX's texts, and on Windows the text of the error Win32 gives
// for the same fault (in the system's language, so through the library).
#ifdef _WIN32
inline std::string NoSuchFileText() { return SystemErrorText(ERROR_FILE_NOT_FOUND); }
// A folder on the way is missing: POSIX does not tell it from a missing file.
inline std::string NoSuchPathText() { return SystemErrorText(ERROR_PATH_NOT_FOUND); }
// A file where a folder is wanted, as the folder to write in.
inline std::string NotAFolderText() { return SystemErrorText(ERROR_DIRECTORY); }
// A file where a folder is wanted, on the way to another file.
inline std::string NotAFolderOnTheWayText() { return SystemErrorText(ERROR_PATH_NOT_FOUND); }
inline std::string IsAFolderText() { return SystemErrorText(ERROR_ACCESS_DENIED); }
#else
inline std::string NoSuchFileText() { return "No such file or directory"; }
inline std::string NoSuchPathText() { return "No such file or directory"; }
inline std::string NotAFolderText() { return "Not a directory"; }
inline std::string NotAFolderOnTheWayText() { return "Not a directory"; }
inline std::string IsAFolderText() { return "Is a directory"; }
#endif

// Why symbolic links cannot be made in `folder`, or nothing when they can.
// Wine 8's CreateSymbolicLinkW makes nothing, though it reports success,
// and mingw-w64's std::filesystem makes no links at all.
inline std::string NoSymbolicLinks(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "quorvel-link-probe";
  std::error_code ec;
  std::filesystem::create_symlink("target", probe, ec);
  const bool made = !ec && std::filesystem::is_symlink(std::filesystem::symlink_status(probe, ec));
  std::filesystem::remove(probe, ec);
  if (made) return {};
  return "symbolic links cannot be made here (Wine 8 makes none, though CreateSymbolicLinkW "
         "reports success; mingw-w64's std::filesystem has no create_symlink)";
}

// The absolute path of an archive that tests read from memory, which
// messages name as it is.
inline std::filesystem::path MemoryArchivePath() {
#ifdef _WIN32
  return "C:\\archives\\test.MAF";
#else
  return "/archives/test.MAF";
#endif
}

// This process's id, and the id of a process that has ended, which no
// process runs under: a child's, once it has ended and been waited for.
#ifdef _WIN32
inline std::string OwnProcessId() { return std::to_string(GetCurrentProcessId()); }

inline std::string EndedProcessId() {
  // This program, running no test.
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start a child");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::to_string(process.dwProcessId);
}
#else
inline std::string OwnProcessId() { return std::to_string(getpid()); }

inline std::string EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return std::to_string(child);
}
#endif

// An open file of its own on `path`, holding the lock that editors take,
// as another editor holds it while it works.
class HeldEditorsLock {
 public:
#ifdef _WIN32
  explicit HeldEditorsLock(const std::filesystem::path& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    // Editors lock one byte far beyond any archive's data, so that readers
    // go on reading.
    OVERLAPPED position{};
    position.OffsetHigh = 0x7FFFFFFF;
    EXPECT_TRUE(LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                           &position));
  }
  ~HeldEditorsLock() { CloseHandle(handle_); }
#else
  explicit HeldEditorsLock(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldEditorsLock() { close(fd_); }
#endif
  HeldEditorsLock(const HeldEditorsLock&) = delete;
  HeldEditorsLock& operator=(const HeldEditorsLock&) = delete;

 private:
#ifdef _WIN32
  HANDLE handle_;
#else
  int fd_;
#endif
};

// Names of everything directly inside `folder`, hidden entries included.
inline std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(Text(entry.path().filename()));
  }
  return names;
}

// Every path below `folder`, relative to it, links not followed.
inline std::set<std::string> Tree(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(Relative(entry.path().lexically_relative(folder)));
  }
  return names;
}

#ifndef _WIN32
// Sets a resource limit (setrlimit) for the life of the object.
class ScopedLimit {
 public:
  ScopedLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = soft;
    ok_ = setrlimit(resource_, &limit) == 0;
  }
  ScopedLimit(const ScopedLimit&) = delete;
  ScopedLimit& operator=(const ScopedLimit&) = delete;
  ~ScopedLimit() { setrlimit(resource_, &saved_); }
  bool ok() const { return ok_; }

 private:
  int resource_;
  rlimit saved_{};
  bool ok_ = false;
};
#endif

}  // namespace maf::test
