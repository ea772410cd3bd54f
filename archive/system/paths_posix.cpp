// Paths on POSIX systems, whose bytes are taken to be UTF-8.
#include "maf/paths.h"

namespace maf {

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal();
}

std::u16string PathToUtf16(const std::filesystem::path& path) { return Utf8ToUtf16(path.native()); }

std::filesystem::path Utf16ToPath(std::u16string_view text) {
  return std::filesystem::path(Utf16ToUtf8(text));
}

// Names differ in case as they differ in any other letter.
std::string FileNameKey(std::string_view name) { return std::string(name); }

}  // namespace maf
