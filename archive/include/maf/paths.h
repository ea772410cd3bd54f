// File-system paths: the lists of them that packing takes, their text, and
// the absolute form in which they are stored and shown in messages.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "maf/unicode.h"

namespace maf {

// An ordered list of full paths of files to pack.
using PathList = std::vector<std::filesystem::path>;

// The same list held as the system's plain path strings: a tenth of the
// memory of PathList (which keeps every path split into its parts), for
// lists of hundreds of thousands of files.
using NativePathList = std::vector<std::filesystem::path::string_type>;

// `path` made absolute against the current folder, with "." and ".."
// resolved by name, as Windows resolves them ("/top/link/../a" is
// "/top/a" whatever "link" leads to): the form in which sources are
// stored, and opened. On Windows the system does it (GetFullPathNameW), so that network
// paths (\\server\share\...) and extended-length paths (\\?\C:\...) stay
// what they are.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// A file-system path as UTF-16 text, and back.
std::u16string PathToUtf16(const std::filesystem::path& path);
std::filesystem::path Utf16ToPath(std::u16string_view text);

// A UTF-8 name as a path, and a path as UTF-8. A path is told that its text
// is UTF-8 through char8_t: on Windows a plain narrow string would be read
// in the ANSI code page.
inline std::filesystem::path Utf8ToPath(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string PathToUtf8(const std::filesystem::path& path) {
  return Utf16ToUtf8(PathToUtf16(path));
}

// What tells the file name `name` (UTF-8, one part of a path) from others
// in one folder: on Windows, whose file systems ignore case, the name in
// upper case, so that "A.txt" and "a.txt" have one key; elsewhere the name
// itself.
std::string FileNameKey(std::string_view name);

// The path made absolute against the current folder, as messages show it.
std::string ExpandedPath(const std::filesystem::path& path);

}  // namespace maf
