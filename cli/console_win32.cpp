// console.h on Windows: the command line comes as UTF-16, a console takes
// UTF-16, and everything else is UTF-8 bytes with bare line feeds, as on
// other systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "codepage.h"
#include "console.h"
#include "errors.h"

namespace console {

std::filesystem::path ArgPath(const std::string& arg) {
  return maf::Utf16ToPath(maf::Utf8ToUtf16(arg));
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
  return std::filesystem::absolute(path);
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

int LastOutputError() {
  return GetLastError() != 0 ? static_cast<int>(GetLastError()) : ERROR_WRITE_FAULT;
}

}  // namespace console

int wmain(int argc, wchar_t** argv) {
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
