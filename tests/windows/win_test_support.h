// Helpers for the Windows tests: a temporary folder per test, files made
// and held through the Win32 API with UTF-16 names, and MAF archives built
// byte by byte without the library.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "maf_bytes.h"
#include "windows_programs.h"

namespace maf::wintest {

inline std::filesystem::path WidePath(std::u16string_view text) {
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

inline std::u16string Utf16(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}

// The ANSI code page the process runs with.
inline unsigned AnsiCodePage() { return GetACP(); }

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    std::mt19937_64 random{std::random_device{}() ^ GetTickCount64() ^ GetCurrentProcessId()};
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ =
          std::filesystem::path(base) / ("quorvel-test-" + std::to_string(random() % 1000000000));
      if (CreateDirectoryW(path_.c_str(), nullptr)) return;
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

// A network share, \\SERVER\share, as Wine serves one: from the folder
// dosdevices\unc\SERVER\share of its prefix. Each share has a server name
// of its own, so that tests running side by side in one prefix never meet.
// available() is false where this is not Wine.
class WineShare {
 public:
  WineShare() {
    char prefix[4096];
    const DWORD n = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    if (n == 0 || n >= sizeof prefix) return;
    const std::filesystem::path dos_prefix = test::WineDosPath(prefix);
    if (dos_prefix.empty()) return;
    std::mt19937_64 random{std::random_device{}() ^ GetTickCount64() ^ GetCurrentProcessId()};
    server_ = L"quorvel" + std::to_wstring(random() % 1000000000);
    server_folder_ = dos_prefix / L"dosdevices" / L"unc" / server_;
    std::filesystem::create_directories(server_folder_ / L"share");
    root_ = L"\\\\" + server_ + L"\\share";
  }
  WineShare(const WineShare&) = delete;
  WineShare& operator=(const WineShare&) = delete;
  ~WineShare() {
    std::error_code ec;
    if (!server_folder_.empty()) std::filesystem::remove_all(server_folder_, ec);
  }

  bool available() const { return !root_.empty(); }
  const std::wstring& server() const { return server_; }
  // \\SERVER\share
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const {
    return std::filesystem::path(root_.native() + L"\\" + name.native());
  }

 private:
  std::wstring server_;
  std::filesystem::path server_folder_;
  std::filesystem::path root_;
};

// A folder removed with everything in it when the object goes.
struct RemovedAtEnd {
  std::filesystem::path path;
  ~RemovedAtEnd() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The current folder set to `folder` while the object lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder) {
    wchar_t old[32768];
    const DWORD n = GetCurrentDirectoryW(32768, old);
    if (n == 0 || n >= 32768) throw std::runtime_error("GetCurrentDirectoryW failed");
    old_ = old;
    if (!SetCurrentDirectoryW(folder.c_str())) throw std::runtime_error("cannot change folder");
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder() { SetCurrentDirectoryW(old_.c_str()); }

 private:
  std::wstring old_;
};

// Makes every folder of `path`, which may be longer than MAX_PATH.
inline void MakeDeepFolder(const std::filesystem::path& path) {
  std::wstring text = path.native();
  if (!text.starts_with(L"\\\\?\\")) text = L"\\\\?\\" + text;
  for (std::size_t at = text.find(L'\\', 7); at != std::wstring::npos;
       at = text.find(L'\\', at + 1)) {
    CreateDirectoryW(text.substr(0, at).c_str(), nullptr);
  }
  if (!CreateDirectoryW(text.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    throw std::runtime_error("cannot make a deep folder");
  }
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read a file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write a file");
}

// Names of everything directly inside `folder`, hidden entries included.
inline std::set<std::u16string> Listing(const std::filesystem::path& folder) {
  std::set<std::u16string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(Utf16(entry.path().filename()));
  }
  return names;
}

// A file held open the way another program might hold it: `share` is the
// share mode it grants (0: none at all).
class HeldFile {
 public:
  HeldFile(const std::filesystem::path& path, DWORD share) {
    handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold a file");
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

using test::BuildArchive;
using test::Le32;
using test::Member;
using test::ReadLe32;
using test::StoredName;

}  // namespace maf::wintest
