// The parts of code-page handling that are the same on every system: names
// of code pages, and what makes a detector's guess strong enough to use.
#include "maf/codepage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/codepage_detector.h"

namespace maf {
namespace {

constexpr std::array<CodePage, 15> kSupported = {
    CodePage(1250), CodePage(1251), CodePage(1252), CodePage(1253), CodePage(1254),
    CodePage(1255), CodePage(1256), CodePage(1257), CodePage(1258), CodePage(866),
    CodePage(874),  CodePage(932),  CodePage(936),  CodePage(949),  CodePage(950)};

struct Alias {
  std::string_view name;
  unsigned number;
};

// Names that do not carry the number. Lower case.
constexpr Alias kAliases[] = {
    {"shift_jis", 932},      {"shift-jis", 932}, {"sjis", 932},    {"windows-31j", 932},
    {"ms932", 932},          {"ms_kanji", 932},  {"gbk", 936},     {"gb2312", 936},
    {"ms936", 936},          {"euc-cn", 936},    {"uhc", 949},     {"euc-kr", 949},
    {"ks_c_5601-1987", 949}, {"ms949", 949},     {"big5", 950},    {"big-5", 950},
    {"ms950", 950},          {"tis-620", 874},   {"dos-866", 866},
};

// Prefixes that go before a number: "windows-1252", "cp866", "ibm866".
constexpr std::string_view kNumberPrefixes[] = {"windows-", "windows", "win-", "win", "cp-",
                                                "cp",       "ibm-",    "ibm",  "ms-", "ms"};

bool IsSupported(unsigned number) {
  return std::any_of(kSupported.begin(), kSupported.end(),
                     [number](CodePage cp) { return cp.number() == number; });
}

std::optional<unsigned> ParseNumber(std::string_view text) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return number;
}

// What the detector's answers mean among the code pages names are stored
// in. An ISO code page stands for the Windows one that holds the same
// letters at (nearly all) the same bytes: the archives come from Windows.
struct DetectedName {
  std::string_view detected;
  unsigned number;
};
constexpr DetectedName kDetectedNames[] = {
    {"windows-1250", 1250}, {"iso-8859-2", 1250},   {"windows-1251", 1251}, {"windows-1252", 1252},
    {"iso-8859-1", 1252},   {"iso-8859-15", 1252},  {"windows-1253", 1253}, {"iso-8859-7", 1253},
    {"windows-1254", 1254}, {"iso-8859-9", 1254},   {"windows-1255", 1255}, {"iso-8859-8", 1255},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"iso-8859-13", 1257},  {"windows-1258", 1258},
    {"ibm866", 866},        {"tis-620", 874},       {"iso-8859-11", 874},   {"shift_jis", 932},
    {"gb18030", 936},       {"gb2312", 936},        {"gbk", 936},           {"euc-kr", 949},
    {"uhc", 949},           {"big5", 950},
};

// Fewer bytes outside ASCII than this tell the detector too little.
constexpr std::size_t kMinNonAsciiBytes = 4;
// The detector reads at most this much of the names.
constexpr std::size_t kMaxDetectorInput = std::size_t{4} << 20;

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A name that decodes to replacement characters or control characters is
// not text in that code page.
bool DecodesCleanly(std::string_view name, CodePage code_page) {
  const std::u16string text = DecodeName(name, code_page);
  return std::none_of(text.begin(), text.end(), [](char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\uFFFD';
  });
}

// Fewer bytes outside ASCII than this leave code pages that read the names
// equally well apart only by the detector's word.
constexpr std::size_t kMinConfidentNonAsciiBytes = 16;

// The writing system a character belongs to, as far as telling plausible
// names from misread ones needs it.
enum class Script {
  kAscii,
  kLatin,
  kGreek,
  kCyrillic,
  kHebrew,
  kArabic,
  kThai,
  kEastAsian,
  kMark,
  kOther
};

Script ScriptOf(char16_t c) {
  if (c < 0x80) return Script::kAscii;
  if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF)) {
    return Script::kLatin;
  }
  if (c >= 0x300 && c <= 0x36F) return Script::kMark;  // accents windows-1258 writes apart
  if (c >= 0x370 && c <= 0x3FF) return Script::kGreek;
  if (c >= 0x400 && c <= 0x4FF) return Script::kCyrillic;
  if (c >= 0x5B0 && c <= 0x5FF) return Script::kHebrew;
  if ((c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F)) return Script::kArabic;
  if (c >= 0xE00 && c <= 0xE7F) return Script::kThai;
  if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
      (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFFEF)) {
    return Script::kEastAsian;
  }
  return Script::kOther;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// How many characters of `text` a reader would doubt: symbols among the
// letters, and letters of a word that belong to another script than the
// word's other letters (Latin letters beside Cyrillic ones: "GrцЯe").
std::size_t DoubtfulIn(std::u16string_view text) {
  std::size_t doubtful = 0;
  Script word = Script::kAscii;  // the script of the word so far; kAscii: Latin letters only
  bool in_word = false;
  for (const char16_t c : text) {
    const Script script = ScriptOf(c);
    const bool letter = script != Script::kOther && (script != Script::kAscii || IsAsciiLetter(c));
    if (!letter) {
      if (script == Script::kOther) ++doubtful;
      in_word = false;
      continue;
    }
    if (script == Script::kMark) continue;
    const Script family = script == Script::kAscii ? Script::kLatin : script;
    if (!in_word) {
      word = family;
      in_word = true;
    } else if (family != word) {
      ++doubtful;
    }
  }
  return doubtful;
}

// How a supported code page reads a set of names.
struct Reading {
  CodePage code_page;
  std::size_t doubtful = 0;  // characters a reader would doubt
};

// The supported code pages that read every name cleanly and as plausible
// text: at most one character in ten outside ASCII doubtful.
std::vector<Reading> ReadAll(std::span<const std::string_view> names) {
  std::vector<Reading> readings;
  for (const CodePage code_page : kSupported) {
    Reading reading{code_page};
    std::size_t non_ascii = 0;
    bool clean = true;
    for (const std::string_view name : names) {
      const std::u16string text = DecodeName(name, code_page);
      if (std::any_of(text.begin(), text.end(), [](char16_t c) {
            return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\uFFFD';
          })) {
        clean = false;
        break;
      }
      non_ascii += static_cast<std::size_t>(
          std::count_if(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; }));
      reading.doubtful += DoubtfulIn(text);
    }
    if (clean && non_ascii > 0 && reading.doubtful * 10 <= non_ascii) readings.push_back(reading);
  }
  return readings;
}

}  // namespace

std::span<const CodePage> CodePage::Supported() { return kSupported; }

std::optional<CodePage> CodePage::Parse(std::string_view name) {
  std::string text = Lower(name);
  for (const Alias& alias : kAliases) {
    if (text == alias.name) return CodePage(alias.number);
  }
  std::string_view rest = text;
  for (const std::string_view prefix : kNumberPrefixes) {
    if (rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  const std::optional<unsigned> number = ParseNumber(rest);
  if (!number || !IsSupported(*number)) return {};
  return CodePage(*number);
}

std::string CodePage::Name() const {
  if (number_ >= 1250 && number_ <= 1258) return "windows-" + std::to_string(number_);
  if (number_ == 874) return "windows-874";
  return "cp" + std::to_string(number_);
}

bool CodePage::IsSingleByte() const {
  return (number_ >= 1250 && number_ <= 1258) || number_ == 866 || number_ == 874;
}

CodePageGuess DetectCodePage(const std::vector<std::string_view>& names) {
  CodePageGuess guess;
  std::string input;
  std::size_t non_ascii = 0;
  std::size_t used = 0;  // the names the detector reads
  for (const std::string_view name : names) {
    if (input.size() + name.size() + 1 > kMaxDetectorInput) break;
    input += name;
    input += '\n';
    ++used;
    non_ascii += static_cast<std::size_t>(std::count_if(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  }
  if (!CanDetectCodePage()) return guess;
  guess.detected = RunCodePageDetector(input);
  const std::span<const std::string_view> read(names.data(), used);
  const std::vector<Reading> readings = non_ascii == 0 ? std::vector<Reading>() : ReadAll(read);
  std::optional<CodePage> answer;
  const std::string detected = Lower(guess.detected);
  for (const DetectedName& entry : kDetectedNames) {
    if (detected == entry.detected) answer = CodePage(entry.number);
  }
  const auto reading_of = [&](CodePage code_page) {
    return std::find_if(readings.begin(), readings.end(),
                        [&](const Reading& r) { return r.code_page == code_page; });
  };
  if (non_ascii >= kMinNonAsciiBytes && answer &&
      std::all_of(names.begin(), names.end(),
                  [&](std::string_view name) { return DecodesCleanly(name, *answer); })) {
    const auto answered = reading_of(*answer);
    // Another code page that reads the names as well (or better) leaves
    // the detector's answer a guess, unless there is text enough.
    const bool rivalled =
        answered == readings.end() ||
        std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
          return r.code_page != *answer && r.doubtful <= answered->doubtful &&
                 (non_ascii < kMinConfidentNonAsciiBytes || r.doubtful < answered->doubtful);
        });
    if (!rivalled) {
      guess.code_page = *answer;
      guess.confident = true;
      return guess;
    }
  }
  // A guess: the code pages the names may be in, the detector's answer
  // first.
  std::vector<Reading> likely = readings;
  std::stable_sort(likely.begin(), likely.end(), [&](const Reading& a, const Reading& b) {
    const bool a_answer = answer && a.code_page == *answer;
    const bool b_answer = answer && b.code_page == *answer;
    if (a_answer != b_answer) return a_answer;
    return a.doubtful < b.doubtful;
  });
  for (const Reading& reading : likely) guess.candidates.push_back(reading.code_page);
  return guess;
}

}  // namespace maf
