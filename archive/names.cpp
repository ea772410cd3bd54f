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

namespace {

bool IsSeparatorOf(char16_t c, bool posix) {
  return c == u'/' || (!posix && (c == u'\\' || c == u':'));
}

// One name made safe to create: control and reserved characters replaced,
// trailing dots and blanks dropped, cut to a length every file system
// takes, names reserved on Windows prefixed with "_". Empty when nothing is
// left.
std::string SafeSegment(std::u16string text) {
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
  if (!name.empty() && IsReservedOnWindows(name)) name.insert(0, "_");
  return name;
}

// Where the folders of a name stored from a Windows path begin: after a
// drive letter, a UNC prefix ("\\server\share") or a device prefix
// ("\\?\", "\\.\", "\\?\UNC\server\share").
std::size_t AfterPrefix(std::u16string_view text) {
  const auto separator = [&](std::size_t i) {
    return i < text.size() && (text[i] == u'\\' || text[i] == u'/');
  };
  // The end of the segment that starts at `i`, and its separator.
  const auto skip_segment = [&](std::size_t i) {
    while (i < text.size() && !separator(i)) ++i;
    return i < text.size() ? i + 1 : i;
  };
  std::size_t i = 0;
  // Two backslashes and a server name; more separators are only leading
  // separators.
  if (text.starts_with(u"\\\\") && text.size() > 2 && !separator(2)) {
    i = 2;
    if (text.size() >= 4 && (text[2] == u'?' || text[2] == u'.') && separator(3)) {
      i = 4;
      const std::u16string_view unc = text.substr(4, 3);
      if (unc.size() == 3 && (unc[0] | 0x20) == u'u' && (unc[1] | 0x20) == u'n' &&
          (unc[2] | 0x20) == u'c' && separator(7)) {
        i = skip_segment(skip_segment(8));
      }
    } else {
      i = skip_segment(skip_segment(2));
    }
  }
  if (i + 1 < text.size() && text[i + 1] == u':' && text[i] < 0x80 &&
      std::isalpha(static_cast<unsigned char>(text[i]))) {
    i += 2;
  }
  return i;
}

// SafeFileName of the decoded stored name.
std::string SafeFileNameOf(std::u16string_view text) {
  // Every separator counts here, whatever the system: the file must land in
  // the folder chosen.
  std::string name = SafeSegment(std::u16string(text.substr(DisplayNameStart(text, true))));
  return name.empty() ? "unnamed" : name;
}

}  // namespace

std::string SafeFileName(std::string_view stored_name, CodePage code_page) {
  return SafeFileNameOf(DecodeName(stored_name, code_page));
}

std::string SafeFileName(std::string_view stored_name) {
  return SafeFileName(stored_name, CodePage::Default());
}

std::vector<std::string> SafeRelativePath(std::string_view stored_name, CodePage code_page) {
  const std::u16string text = DecodeName(stored_name, code_page);
  const bool posix = IsPosixName(text);
  const std::size_t end = DisplayNameStart(text, true);
  std::vector<std::string> parts;
  std::size_t begin = posix ? 0 : AfterPrefix(text);
  while (begin < end) {
    std::size_t stop = begin;
    while (stop < end && !IsSeparatorOf(text[stop], posix)) ++stop;
    const std::u16string_view segment = std::u16string_view(text).substr(begin, stop - begin);
    if (segment != u"." && segment != u"..") {
      std::string safe = SafeSegment(std::u16string(segment));
      if (!safe.empty()) parts.push_back(std::move(safe));
    }
    begin = stop + 1;
  }
  parts.push_back(SafeFileNameOf(text));
  return parts;
}

std::string NumberedName(const std::string& name, int n) {
  const std::string number = " (" + std::to_string(n) + ")";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace maf
