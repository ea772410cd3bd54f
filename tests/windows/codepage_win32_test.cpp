// Names in the system's ANSI code page, and UTF-8 <-> UTF-16, as Windows
// converts them. The expected bytes depend on the code page the tests run
// with; QUORVEL_EXPECT_ACP, when set, says which one that must be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/stored_name.h"
#include "win_test_support.h"

namespace maf {
namespace {

using wintest::AnsiCodePage;
using wintest::WidePath;

TEST(CodePageTest, RunsUnderTheExpectedCodePage) {
  const char* expected = std::getenv("QUORVEL_EXPECT_ACP");
  if (expected == nullptr) GTEST_SKIP() << "QUORVEL_EXPECT_ACP not set";
  EXPECT_EQ(AnsiCodePage(), static_cast<unsigned>(std::atoi(expected)));
}

struct NameCase {
  const char* label;
  std::u16string text;
  std::string bytes;         // what is stored
  std::u16string read_back;  // what the stored bytes decode to
};

std::vector<NameCase> NameCases(unsigned code_page) {
  const std::u16string path = u"C:\\a.txt";
  std::vector<NameCase> cases = {{"ascii", path, "C:\\a.txt", path}, {"empty", u"", "", u""}};
  if (code_page == 1251) {
    cases.insert(cases.end(), {
                                  {"cyrillic", u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
                                  {"yo_and_short_i", u"ЁёЙй", "\xA8\xB8\xC9\xE9", u"ЁёЙй"},
                                  {"best_fit_latin", u"é", "e", u"e"},
                                  {"no_equivalent", u"中", "?", u"?"},
                              });
  } else if (code_page == 1252) {
    cases.insert(cases.end(), {
                                  {"cyrillic_has_no_equivalent", u"Привет", "??????", u"??????"},
                                  {"latin", u"é", "\xE9", u"é"},
                                  {"euro", u"€", "\x80", u"€"},
                                  {"best_fit_latin", u"Ā", "A", u"A"},
                                  {"no_equivalent", u"中", "?", u"?"},
                              });
  }
  return cases;
}

TEST(CodePageTest, EncodesAndDecodesNamesAsTheSystemDoes) {
  const std::vector<NameCase> cases = NameCases(AnsiCodePage());
  if (cases.size() <= 2) GTEST_SKIP() << "no table for code page " << AnsiCodePage();
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string stored = EncodeName(c.text);
    EXPECT_EQ(stored, c.bytes);
    EXPECT_EQ(DecodeName(stored), c.read_back);
  }
}

// The system's best fit turns fullwidth forms into the ASCII characters
// they look like; where that character gives a path its structure, the
// name gets "?" instead, and the best fit still serves other characters.
TEST(CodePageTest, BestFitNeverAddsSeparatorsColonsOrDots) {
  struct Case {
    const char* label;
    std::u16string text;
    unsigned code_page;
    std::string bytes;
  };
  const Case cases[] = {
      {"reverse_solidus", u"a\uFF3C..\uFF3Cb.txt", 1252, "a?..?b.txt"},
      {"reverse_solidus_1251", u"a\uFF3C..\uFF3Cb.txt", 1251, "a?..?b.txt"},
      {"solidus", u"a\uFF0Fb", 1252, "a?b"},
      {"colon", u"c\uFF1Ad.txt", 1252, "c?d.txt"},
      {"colon_1250", u"c\uFF1Ad.txt", 1250, "c?d.txt"},
      {"full_stops", u"\uFF0E\uFF0E\\x", 1252, "??\\x"},
      {"asterisk", u"\uFF0A.txt", 1251, "?.txt"},
      {"best_fit_letter", u"Ā\uFF3C", 1252, "A?"},
      {"best_fit_letter_1251", u"é\uFF1A", 1251, "e?"},
      {"exact", u"Ёж\\a.txt", 1251, "\xA8\xE6\\a.txt"},
      {"exact_in_shift_jis", u"a\uFF3Cb", 932,
       "a\x81\x5F"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EncodeText(c.text, CodePage(c.code_page)), c.bytes);
    EXPECT_EQ(EncodeName(c.text, CodePage(c.code_page)), c.bytes);
  }
  // The stored name says that the code page changed it.
  const StoredName stored = MakeStoredName(u"C:\\d\\a\uFF3C..\uFF3Cb.txt", CodePage(1252));
  EXPECT_EQ(stored.bytes, "C:\\d\\a?..?b.txt");
  EXPECT_TRUE(stored.changed);
  EXPECT_FALSE(MakeStoredName(u"C:\\d\\a\uFF3Cb.txt", CodePage(932)).changed);
}

TEST(CodePageTest, CutsNamesToTheirFirst255Characters) {
  // One byte per character in single-byte code pages: the first 255 units.
  char16_t letter = 0;
  if (AnsiCodePage() == 1251) letter = u'Ж';
  if (AnsiCodePage() == 1252) letter = u'é';
  if (letter == 0) GTEST_SKIP() << "no letter chosen for code page " << AnsiCodePage();
  std::u16string text(300, letter);
  text[254] = u'x';
  text[255] = u'y';
  const std::string stored = EncodeName(text);
  ASSERT_EQ(stored.size(), 255u);
  EXPECT_EQ(stored[254], 'x');
  EXPECT_EQ(DecodeName(stored), text.substr(0, 255));
}

TEST(CodePageTest, CutsDoubleByteResultsToTheWholeCharactersThatFit) {
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  if (info.MaxCharSize != 2) GTEST_SKIP() << "code page " << AnsiCodePage() << " is single-byte";
  // Kanji take two bytes each in the double-byte code pages of East Asia,
  // so 200 of them (all within the first 255 units) need 400 bytes.
  const std::string kanji = EncodeName(u"漢");
  ASSERT_EQ(kanji.size(), 2u);
  struct Case {
    const char* label;
    std::u16string text;
    std::string stored;
  };
  std::string kanji_127;
  for (int i = 0; i < 127; ++i) kanji_127 += kanji;
  const Case cases[] = {
      // Byte 255 would be the first half of character 128.
      {"lead_byte_at_the_cut", std::u16string(200, u'漢'), kanji_127},
      {"character_ends_at_the_cut", u"a" + std::u16string(200, u'漢'), "a" + kanji_127},
      {"single_bytes_after_the_cut", std::u16string(127, u'漢') + u"bcd", kanji_127 + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string stored = EncodeName(c.text);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(EncodeName(DecodeName(stored)), stored);
  }
}

// Any code page can be chosen, whatever the system's: the same bytes as on
// Linux.
TEST(CodePageTest, ChosenCodePagesAreTheSystemsTables) {
  EXPECT_EQ(EncodeName(u"Привет", CodePage(1251)), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(EncodeName(u"Café", CodePage(1252)), "Caf\xE9");
  EXPECT_EQ(EncodeName(u"Αθήνα", CodePage(1253)), "\xC1\xE8\xDE\xED\xE1");
  EXPECT_EQ(EncodeName(u"日本", CodePage(932)), "\x93\xFA\x96{");
  EXPECT_EQ(DecodeName("\x8F\xE0\xA8\xA2\xA5\xE2", CodePage(866)), u"Привет");
  EXPECT_EQ(EncodeName(std::u16string(200, u'漢'), CodePage(936)).size(), 254u);
  EXPECT_FALSE(CanDetectCodePage());
}

TEST(Utf8Test, ConvertsBothWaysAndReplacesMalformedInput) {
  struct Case {
    const char* label;
    std::string utf8;
    std::u16string utf16;
  };
  const Case exact[] = {
      {"empty", "", u""},
      {"cyrillic", "Привет", u"Привет"},
      {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"mixed", "a\xC3\xA9\xE4\xB8\xAD", u"aé中"},
  };
  for (const Case& c : exact) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(PathTextTest, WidePathsKeepEveryUnit) {
  const std::u16string text = u"C:\\Папка\\файл €\U0001F600.txt";
  const std::filesystem::path path = WidePath(text);
  EXPECT_EQ(PathToUtf16(path), text);
  EXPECT_EQ(Utf16ToPath(text).native(), path.native());
}

}  // namespace
}  // namespace maf
