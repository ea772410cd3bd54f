#include "names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "codepage.h"

namespace maf {
namespace {

bool IsSeparator(char16_t c) {
#ifdef _WIN32
  return c == u'\\' || c == u':';
#else
  return c == u'\\' || c == u':' || c == u'/';
#endif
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
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         std::isdigit(static_cast<unsigned char>(base[3]));
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it does not begin with one (a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF, or a cut sequence).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void AppendOctal(unsigned char byte, std::string& out) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void AppendEscaped(std::string_view text, bool escape_backslashes, std::string& out) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\' && escape_backslashes) out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    switch (c) {
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case 0x1B:
        out += "\\e";
        ++i;
        continue;
    }
    // Other C0 controls, DEL, malformed bytes (one at a time), and C1
    // controls (U+0080 to U+009F, encoded as C2 80 to C2 9F), which some
    // terminals obey.
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(text.substr(i)), 1);
    const bool control =
        c < 0x80 || length == 1 || (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (control) {
      for (std::size_t k = 0; k < length; ++k) {
        AppendOctal(static_cast<unsigned char>(text[i + k]), out);
      }
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

// Longest file name we create, in bytes, leaving room under the usual
// 255-byte limit for a " (NNNN)" number and a temporary prefix.
constexpr std::size_t kMaxSafeNameBytes = 200;
constexpr std::size_t kMaxKeptExtensionBytes = 32;

}  // namespace

std::u16string DisplayName(std::u16string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) start = i + 1;
  }
  return std::u16string(path.substr(start));
}

std::string SizeText(std::int64_t size) { return std::to_string(size) + " bytes"; }

std::string SafeFileName(std::string_view stored_name) {
  std::u16string text = DecodeName(stored_name);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' || text[i] == u'/' || text[i] == u':') start = i + 1;
  }
  text.erase(0, start);
  for (char16_t& c : text) {
    // C0 and C1 controls (some Windows code pages decode their undefined
    // bytes to C1 controls), undefined bytes, and the characters Windows
    // refuses in names.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'<' || c == u'>' || c == u'"' || c == u'|' ||
        c == u'?' || c == u'*' || c == u'\uFFFD') {
      c = u'_';
    }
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

void AppendEscapedText(std::string_view utf8, std::string& out) { AppendEscaped(utf8, true, out); }

std::string EscapeText(std::string_view utf8) {
  std::string out;
  AppendEscaped(utf8, true, out);
  return out;
}

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  AppendEscaped(utf8, false, out);
  return out;
}

void AppendEscapedName(std::string_view stored_name, std::string& out) {
  const std::size_t start = out.size();
  AppendNameUtf8(stored_name, out);
  // The decoded text is well-formed UTF-8: only controls, backslashes and
  // the lead byte of U+0080..U+00BF call for a second look.
  const bool plain =
      std::none_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || c == '\\' || c == 0xC2;
      });
  if (plain) return;
  const std::string decoded = out.substr(start);
  out.resize(start);
  AppendEscaped(decoded, true, out);
}

std::string EscapedName(std::string_view stored_name) {
  std::string out;
  AppendEscapedName(stored_name, out);
  return out;
}

std::string EscapedPath(const std::filesystem::path& path) {
  // On Windows a backslash separates folders and is never part of a name.
  constexpr bool kBackslashIsPartOfNames = std::filesystem::path::preferred_separator != L'\\';
  std::string out;
  AppendEscaped(Utf16ToUtf8(PathToUtf16(path)), kBackslashIsPartOfNames, out);
  return out;
}

std::string NumberedName(const std::string& name, int n) {
  const std::string number = " (" + std::to_string(n) + ")";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace maf
