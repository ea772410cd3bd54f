// Conversion between the text of the windows (UTF-16) and the byte strings
// stored in MAF names, which are in the system's ANSI code page. Where the
// platform has no ANSI code page, windows-1251 stands in for it. Nothing else
// in the program knows about code pages.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace maf {

// UTF-16 text to code-page bytes, as stored in a record's `fn`: at most the
// first 255 code units are converted; a character without an exact
// equivalent becomes its best-fit character where one exists, otherwise "?";
// a result longer than 255 bytes (a double-byte code page) keeps the whole
// characters that fit in 255 bytes, never half of one.
std::string EncodeName(std::u16string_view text);

// Code-page bytes back to UTF-16. Bytes with no meaning in the code page
// become U+FFFD.
std::u16string DecodeName(std::string_view bytes);

// UTF-8 <-> UTF-16; malformed input becomes U+FFFD, never an error.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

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

// The stored name decoded for showing on a terminal or in a log: UTF-8.
// Appends to `out`, so that long listings build one buffer.
void AppendNameUtf8(std::string_view bytes, std::string& out);
inline std::string NameToUtf8(std::string_view bytes) {
  std::string out;
  AppendNameUtf8(bytes, out);
  return out;
}

}  // namespace maf
