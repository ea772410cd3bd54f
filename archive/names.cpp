#include "names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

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

// `well_formed`: the text is known to be well-formed UTF-8 (what the
// converters make), so that only C1 controls among the non-ASCII
// characters need a look.
void AppendEscaped(std::string_view text, bool escape_backslashes, std::string& out,
                   bool well_formed = false) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A run of printable characters goes over in one piece; a backslash
    // (escaped or not) ends it.
    std::size_t run = i;
    while (run < text.size()) {
      const auto b = static_cast<unsigned char>(text[run]);
      if (b >= 0x20 && b < 0x7F && b != '\\') {
        ++run;
        continue;
      }
      if (b < 0x80) break;
      if (well_formed) {
        // Lead and continuation bytes alike; C2 80 to C2 9F are the C1
        // controls, and no continuation byte is C2.
        if (b == 0xC2 && run + 1 < text.size() &&
            static_cast<unsigned char>(text[run + 1]) < 0xA0) {
          break;
        }
        ++run;
        continue;
      }
      const std::size_t length = Utf8SequenceLength(text.substr(run));
      if (length == 0 || (b == 0xC2 && static_cast<unsigned char>(text[run + 1]) < 0xA0)) break;
      run += length;
    }
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += escape_backslashes ? "\\\\" : "\\";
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
    for (std::size_t k = 0; k < length; ++k) {
      AppendOctal(static_cast<unsigned char>(text[i + k]), out);
    }
    i += length;
  }
}

// Long listings show every member's name, and most names need nothing
// done to them: names are tested eight bytes at a time.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

// Nonzero when some byte of `w` is below `n` (at most 0x80).
constexpr std::uint64_t AnyBelow(std::uint64_t w, std::uint64_t n) {
  return (w - kOnes * n) & ~w & kHighBits;
}
constexpr std::uint64_t AnyEqual(std::uint64_t w, unsigned char byte) {
  return AnyBelow(w ^ (kOnes * byte), 1);
}

// Applies `test` to `bytes` eight at a time, the last few padded with
// spaces, which no test looks for.
template <typename Test>
bool AnyWord(std::string_view bytes, Test test) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    if (test(w)) return true;
  }
  if (i == bytes.size()) return false;
  std::uint64_t w = kOnes * ' ';
  std::memcpy(&w, bytes.data() + i, bytes.size() - i);
  return test(w) != 0;
}

bool IsAscii(std::string_view bytes) {
  return !AnyWord(bytes, [](std::uint64_t w) { return w & kHighBits; });
}

// Whether UTF-8 text may need escapes: it holds a C0 control, DEL, a
// backslash, or 0xC2, the lead byte of the C1 controls.
bool MayNeedEscapes(std::string_view text) {
  return AnyWord(text, [](std::uint64_t w) {
    return AnyBelow(w, 0x20) | AnyEqual(w, 0x7F) | AnyEqual(w, '\\') | AnyEqual(w, 0xC2);
  });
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
  // ASCII means the same in every ANSI code page: no decoding.
  if (IsAscii(stored_name)) {
    if (MayNeedEscapes(stored_name)) {
      AppendEscaped(stored_name, true, out, true);
    } else {
      out.append(stored_name);
    }
    return;
  }
  const std::size_t start = out.size();
  AppendNameUtf8(stored_name, out);
  if (!MayNeedEscapes(std::string_view(out).substr(start))) return;
  // One buffer a thread: long listings decode names one after another.
  thread_local std::string decoded;
  decoded.assign(out, start);
  out.resize(start);
  AppendEscaped(decoded, true, out, true);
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
