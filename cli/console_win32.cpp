// console.h on Windows: the command line comes as UTF-16, a console takes
// UTF-16, and everything else is UTF-8 bytes with bare line feeds, as on
// other systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "console.h"
#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/process_end.h"
#include "maf/writer.h"

namespace console {
namespace {

// Names as Windows lists them: letter case ignored, then as they are.
bool NameBefore(const std::wstring& a, const std::wstring& b) {
  const int order = CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE);
  return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
}

bool IsUtf8(std::string_view bytes) {
  return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// UTF-16 text given as bytes, little-endian unless `big_endian`; an odd
// last byte becomes U+FFFD.
std::string Utf16BytesToUtf8(std::string_view bytes, bool big_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  if (bytes.size() % 2 != 0) text += u'\uFFFD';
  return maf::Utf16ToUtf8(text);
}

}  // namespace

std::filesystem::path ArgPath(const std::string& arg) {
  return maf::Utf16ToPath(maf::Utf8ToUtf16(arg));
}

std::vector<std::filesystem::path> SourcePaths(const std::string& arg) {
  const std::filesystem::path pattern = ArgPath(arg);
  const std::wstring& text = pattern.native();
  // Only the last part is a pattern, as FindFirstFileW takes it; the "?" of
  // a \\?\ path is not a wildcard.
  const std::size_t separator = text.find_last_of(L"\\/:");
  const std::size_t name_start = separator == std::wstring::npos ? 0 : separator + 1;
  if (text.find_first_of(L"*?", name_start) == std::wstring::npos) return {pattern};

  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW(text.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      throw maf::SourceError(pattern, static_cast<int>(error));
    }
  } else {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) throw maf::SourceError(pattern, static_cast<int>(error));
  }
  if (names.empty()) {
    throw maf::NoFileMatchesError(pattern);
  }
  std::sort(names.begin(), names.end(), NameBefore);
  std::vector<std::filesystem::path> paths;
  paths.reserve(names.size());
  const std::wstring folder = text.substr(0, name_start);
  for (const std::wstring& name : names) paths.emplace_back(folder + name);
  return paths;
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
  // Not std::filesystem::absolute: that of mingw-w64 gives a path that
  // begins with \\ no root, and so puts \\server\share\a.txt on the
  // current drive.
  return maf::AbsolutePath(path);
}

void Print(std::FILE* stream, std::string_view text) {
  const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
    std::fflush(stream);
    const std::u16string wide = maf::Utf8ToUtf16(text);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string ReadWholeFile(const std::string& path) {
  const std::filesystem::path file_path = ArgPath(path);
  std::FILE* file = stdin;
  if (path != "-") {
    file = _wfopen(file_path.c_str(), L"rb");
    if (file == nullptr) throw maf::OpenError(file_path, static_cast<int>(GetLastError()));
  }
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = static_cast<int>(GetLastError());
  if (file != stdin) std::fclose(file);
  if (failed) throw maf::OpenError(file_path, error != 0 ? error : ERROR_READ_FAULT);
  return content;
}

std::string ListFileText(std::string content) {
  const std::string_view bytes(content);
  if (bytes.starts_with("\xFF\xFE")) return Utf16BytesToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16BytesToUtf8(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) return content.substr(3);
  // Notepad and most editors write UTF-8 without a mark today; older ones
  // wrote the ANSI code page, which is seldom valid UTF-8 by chance.
  if (IsUtf8(bytes)) return content;
  return maf::Utf16ToUtf8(maf::DecodeName(bytes));
}

int LastOutputError() {
  return GetLastError() != 0 ? static_cast<int>(GetLastError()) : ERROR_WRITE_FAULT;
}

}  // namespace console

namespace {

// Ctrl+C or Ctrl+Break in the console, or the console closing: maf ends at
// once, as maf on a POSIX system ends by SIGINT or SIGHUP, without a word
// and with the status a shell gives such an end there (128 + the signal's
// number). The files being written go with the process: the system removes
// them, as they are not yet kept (maf::File::RemoveWhenClosed), once a file
// being made has been marked so. Ending here rather than returning lets no
// other thread write on meanwhile.
BOOL WINAPI EndOnConsoleEvent(DWORD event) {
  constexpr UINT kInterrupted = 128 + 2;  // SIGINT
  constexpr UINT kHungUp = 128 + 1;       // SIGHUP
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  maf::HoldFileCreation();
  TerminateProcess(GetCurrentProcess(), interrupt ? kInterrupted : kHungUp);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(maf::Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
  SetLastError(0);
  return console::Main(std::move(args));
}
