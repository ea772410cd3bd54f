// console.h on POSIX systems: arguments and output are bytes, UTF-8 by
// convention.
#include <cerrno>
#include <cstdio>

#include "console.h"
#include "maf/errors.h"

namespace console {

std::filesystem::path ArgPath(const std::string& arg) { return arg; }

std::vector<std::filesystem::path> SourcePaths(const std::string& arg) {
  // The shell has expanded the patterns already.
  return {ArgPath(arg)};
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
  static const std::filesystem::path current = std::filesystem::current_path();
  // Lexically, as Windows resolves "..": "/top/sub/../up.txt" is
  // "/top/up.txt", the name it is stored under.
  return (path.is_absolute() ? path : current / path).lexically_normal();
}

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string ReadWholeFile(const std::string& path) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw maf::OpenError(path, errno);
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  const int error = std::ferror(file) ? errno : 0;
  if (file != stdin) std::fclose(file);
  if (error != 0) throw maf::OpenError(path == "-" ? "/dev/stdin" : path, error);
  return content;
}

std::string ListFileText(std::string content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  return content;
}

int LastOutputError() { return errno != 0 ? errno : EIO; }

}  // namespace console

int main(int argc, char** argv) {
  errno = 0;
  return console::Main(std::vector<std::string>(argv + 1, argv + argc));
}
