// Starting programs from the tests on Windows: command lines quoted as the
// C run-time reads them, and the Windows names of the programs that a
// build under Wine hands over by the paths of the system Wine runs on.
// Plain Win32, no test framework.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace maf::test {

// One argument quoted as the C run-time's command-line parser reads it.
inline std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The Windows name of a path of the system Wine runs on, or an empty path
// where this is not Wine.
inline std::filesystem::path WineDosPath(const std::string& unix_path) {
  using ToDos = wchar_t*(CDECL*)(const char*);
  const auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  if (to_dos == nullptr) return {};
  wchar_t* dos = to_dos(unix_path.c_str());
  if (dos == nullptr) return {};
  std::filesystem::path path(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

// A program named by the build: under Wine the build, running on the
// system beneath, gives a path of that system, which Wine translates.
inline std::filesystem::path ProgramPath(const std::string& path) {
  if (path.starts_with('/')) {
    const std::filesystem::path dos = WineDosPath(path);
    if (!dos.empty()) return dos;
  }
  return std::filesystem::absolute(path);
}

}  // namespace maf::test
