#include "maf/names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "maf/codepage.h"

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

// "\ooo" for `byte`, written at `out`; returns the end.
char* WriteOctal(unsigned char byte, char* out) {
  out[0] = '\\';
  out[1] = static_cast<char>('0' + (byte >> 6));
  out[2] = static_cast<char>('0' + ((byte >> 3) & 7));
  out[3] = static_cast<char>('0' + (byte & 7));
  return out + 4;
}

// How each ASCII byte is shown: itself or its escape, at most four bytes.
struct AsciiForms {
  std::array<std::array<char, 4>, 128> bytes{};
  std::array<std::uint8_t, 128> length{};
};

constexpr AsciiForms MakeAsciiForms(bool escape_backslashes) {
  AsciiForms forms;
  for (std::size_t c = 0; c < 128; ++c) {
    const auto two = [&](char second) {
      forms.bytes[c] = {'\\', second};
      forms.length[c] = 2;
    };
    if (c == '\\' && escape_backslashes) {
      two('\\');
    } else if (c == '\n') {
      two('n');
    } else if (c == '\t') {
      two('t');
    } else if (c == '\r') {
      two('r');
    } else if (c == 0x1B) {
      two('e');
    } else if (c < 0x20 || c == 0x7F) {
      forms.bytes[c] = {'\\', static_cast<char>('0' + (c >> 6)),
                        static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7))};
      forms.length[c] = 4;
    } else {
      forms.bytes[c] = {static_cast<char>(c)};
      forms.length[c] = 1;
    }
  }
  return forms;
}

constexpr AsciiForms kEscapingBackslashes = MakeAsciiForms(true);
constexpr AsciiForms kKeepingBackslashes = MakeAsciiForms(false);

// Writes the escaped form of `text` (well-formed UTF-8) at `out`, which has
// room for four bytes a byte; returns the end.
char* WriteEscapedUtf8(std::string_view text, const AsciiForms& forms, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      std::memcpy(out, forms.bytes[c].data(), 4);
      out += forms.length[c];
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out = WriteOctal(c, out);
      out = WriteOctal(static_cast<unsigned char>(text[++i]), out);
    } else {
      *out++ = static_cast<char>(c);
    }
  }
  return out;
}

// Escapes text known to be well-formed UTF-8 (what the converters make),
// where only ASCII bytes and the C1 controls (C2 80 to C2 9F) can call for
// an escape. Names are short: they are written on the stack first.
void AppendEscapedUtf8(std::string_view text, const AsciiForms& forms, std::string& out) {
  constexpr std::size_t kShort = 1024;
  if (text.size() <= kShort) {
    char buffer[4 * kShort];
    out.append(buffer, WriteEscapedUtf8(text, forms, buffer));
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + 4 * text.size());
  out.resize(
      static_cast<std::size_t>(WriteEscapedUtf8(text, forms, out.data() + start) - out.data()));
}

// Escapes any bytes: well-formed stretches as above, every byte that is not
// part of well-formed UTF-8 as "\ooo".
void AppendEscaped(std::string_view text, const AsciiForms& forms, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size()) {
      const std::size_t length = Utf8SequenceLength(text.substr(end));
      if (length == 0) break;
      end += length;
    }
    AppendEscapedUtf8(text.substr(i, end - i), forms, out);
    if (end < text.size()) {
      char octal[4];
      out.append(octal, WriteOctal(static_cast<unsigned char>(text[end]), octal));
      ++end;
    }
    i = end;
  }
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
    // C0 and C1 controls (some Windows code pages decode their undefined
    // bytes to C1 controls), undefined bytes, and the characters Windows
    // refuses in names. A backslash or a colon left in a POSIX name is a
    // character of the name there, but not on Windows.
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

void AppendEscapedText(std::string_view utf8, std::string& out) {
  AppendEscaped(utf8, kEscapingBackslashes, out);
}

std::string EscapeText(std::string_view utf8) {
  std::string out;
  AppendEscapedText(utf8, out);
  return out;
}

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  AppendEscaped(utf8, kKeepingBackslashes, out);
  return out;
}

void AppendEscapedName(std::string_view stored_name, std::string& out, CodePage code_page) {
  // ASCII means the same in every code page a name can be in: no decoding.
  if (IsAscii(stored_name)) {
    if (MayNeedEscapes(stored_name)) {
      AppendEscapedUtf8(stored_name, kEscapingBackslashes, out);
    } else {
      out.append(stored_name);
    }
    return;
  }
  const std::size_t start = out.size();
  AppendNameUtf8(stored_name, out, code_page);
  if (!MayNeedEscapes(std::string_view(out).substr(start))) return;
  // One buffer a thread: long listings decode names one after another.
  thread_local std::string decoded;
  decoded.assign(out, start);
  out.resize(start);
  AppendEscapedUtf8(decoded, kEscapingBackslashes, out);
}

void AppendEscapedName(std::string_view stored_name, std::string& out) {
  AppendEscapedName(stored_name, out, CodePage::Default());
}

std::string EscapedName(std::string_view stored_name, CodePage code_page) {
  std::string out;
  AppendEscapedName(stored_name, out, code_page);
  return out;
}

std::string EscapedName(std::string_view stored_name) {
  return EscapedName(stored_name, CodePage::Default());
}

std::string EscapedPath(const std::filesystem::path& path) {
  // On Windows a backslash separates folders and is never part of a name.
  constexpr bool kBackslashIsPartOfNames = std::filesystem::path::preferred_separator != L'\\';
  std::string out;
  AppendEscapedUtf8(Utf16ToUtf8(PathToUtf16(path)),
                    kBackslashIsPartOfNames ? kEscapingBackslashes : kKeepingBackslashes, out);
  return out;
}

std::string NumberedName(const std::string& name, int n) {
  const std::string number = " (" + std::to_string(n) + ")";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace maf
