#include "names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "codepage.h"

namespace maf {
namespace {

// A name stored from a POSIX path begins with "/" and has no other
// separator: a colon or a backslash in it is part of a file's name. Names
// stored from Windows paths are split at backslashes and colons (and, where
// the system's own separator is the slash, at slashes too).
bool IsPosixName(std::u16string_view path) { return !path.empty() && path[0] == u'/'; }

std::size_t DisplayNameStart(std::u16string_view path, bool split_at_slash) {
  const bool posix = IsPosixName(path);
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c == u'/' ? (posix || split_at_slash) : (!posix && (c == u'\\' || c == u':'))) {
      start = i + 1;
    }
  }
  return start;
}

// UTF-8 text cut to at most `limit` bytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool IsReservedOnWindows(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) return true;
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(base).substr(3);
  // Windows also reserves the superscript digits of its Latin code page,
  // which it reads as 1, 2 and 3: COM¹, LPT², COM³ (here in UTF-8).
  static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2",
                                                                    "\xC2\xB3"};
  return (number.size() == 1 && std::isdigit(static_cast<unsigned char>(number[0]))) ||
         std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end();
}

// Longest file name we create, in bytes, leaving room under the usual
// 255-byte limit for a " (NNNN)" number and a temporary prefix.
constexpr std::size_t kMaxSafeNameBytes = 200;
constexpr std::size_t kMaxKeptExtensionBytes = 32;

}  // namespace

std::u16string DisplayName(std::u16string_view path) {
#ifdef _WIN32
  constexpr bool kSlashSeparates = false;
#else
  constexpr bool kSlashSeparates = true;
#endif
  return std::u16string(path.substr(DisplayNameStart(path, kSlashSeparates)));
}

std::string SizeText(std::int64_t size) { return std::to_string(size) + " bytes"; }

std::string SafeFileName(std::string_view stored_name) {
  std::u16string text = DecodeName(stored_name);
  // Every separator counts here, whatever the system: the file must land in
  // the folder chosen.
  text.erase(0, DisplayNameStart(text, true));
  for (char16_t& c : text) {
    // C0 and C1 controls, and the characters Windows refuses in names. A
    // backslash or a colon left in a POSIX name is a character of the name
    // there, but not on Windows.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'<' || c == u'>' || c == u'"' || c == u'|' ||
        c == u'?' || c == u'*' || c == u'\uFFFD' || c == u'/') {
      c = u'_';
    }
#ifdef _WIN32
    if (c == u'\\' || c == u':') c = u'_';
#endif
  }
  const auto drop_trailing_dots_and_blanks = [](auto& s) {
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  };
  drop_trailing_dots_and_blanks(text);
  std::string name = Utf16ToUtf8(text);
  // Cut first, so that what the cut leaves at the end is cleaned up and a
  // reserved name that the cut uncovers is still caught.
  if (name.size() > kMaxSafeNameBytes) {
    const std::size_t dot = name.rfind('.');
    std::string extension;
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes) {
      extension = name.substr(dot);
    }
    std::string stem = CutUtf8(name.substr(0, name.size() - extension.size()),
                               kMaxSafeNameBytes - extension.size());
    if (extension.empty()) drop_trailing_dots_and_blanks(stem);
    name = stem + extension;
  }
  if (name.empty()) return "unnamed";
  if (IsReservedOnWindows(name)) name.insert(0, "_");
  return name;
}

std::string NumberedName(const std::string& name, int n) {
  const std::string number = " (" + std::to_string(n) + ")";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace maf
