// Code-page conversion of stored names and the texts derived from names and
// sizes.
#include "maf/names.h"

#include <gtest/gtest.h>

#include <string>

#include "maf/codepage.h"
#include "maf/reader.h"
#include "maf/writer.h"
#include "test_support.h"

namespace maf {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

TEST(EncodeNameTest, ConvertsToWindows1251) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {u"", ""},
      {u"C:\\a.txt", "C:\\a.txt"},
      {u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {u"ЁёЙй", "\xA8\xB8\xC9\xE9"},
      {u"Отчёт №5.doc",
       "\xCE\xF2\xF7\xB8\xF2 \xB9"
       "5.doc"},
      {u"€ «»—", "\x88 \xAB\xBB\x97"},
      {u"Ґґ", "\xA5\xB4"},
      // No exact equivalent: the base letter where there is one ...
      {u"café", "cafe"},
      {u"Ångström", "Angstrom"},
      // ... otherwise the default character, one per character.
      {u"中文", "??"},
      {u"a\U0001F600b", "a?b"},
      {u"Привет, 世界", "\xCF\xF0\xE8\xE2\xE5\xF2, ??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeName(c.text), c.bytes) << Utf16ToUtf8(c.text);
  }
}

TEST(EncodeNameTest, CutsTo255) {
  // At most the first 255 characters are converted.
  EXPECT_EQ(EncodeName(std::u16string(300, u'ж')), std::string(255, '\xE6'));
  EXPECT_EQ(EncodeName(std::u16string(300, u'x')), std::string(255, 'x'));
  EXPECT_EQ(EncodeName(std::u16string(254, u'x') + u"é€"), std::string(254, 'x') + "e");
  // The 255th unit is half of a surrogate pair: it has no equivalent.
  EXPECT_EQ(EncodeName(std::u16string(254, u'ж') + u"\U0001F600"), std::string(254, '\xE6') + "?");
  EXPECT_EQ(EncodeName(std::u16string(100, u'中') + std::u16string(200, u'ж')),
            std::string(100, '?') + std::string(155, '\xE6'));
}

TEST(DecodeNameTest, EveryByteComesBack) {
  EXPECT_EQ(DecodeName(""), u"");
  EXPECT_EQ(DecodeName("\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет");
  EXPECT_EQ(DecodeName("\x88\xB9\xA8"), u"€№Ё");
  // Every byte decodes to one character that encodes back to it, and none
  // to a C1 control; the one byte windows-1251 leaves undefined is the
  // replacement character, or on Windows what the system makes of it: the
  // C1 control of its number, which encodes back to it.
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::u16string text = DecodeName(byte);
    ASSERT_EQ(text.size(), 1u) << "byte " << b;
    if (b == 0x98) continue;
    EXPECT_FALSE(text[0] >= 0x80 && text[0] <= 0x9F) << "byte " << b;
    EXPECT_EQ(EncodeName(text), byte) << "byte " << b;
    if (b < 0x80) {
      EXPECT_EQ(text[0], static_cast<char16_t>(b));
    }
  }
#ifdef _WIN32
  EXPECT_EQ(DecodeName("\x98"), u"\u0098");
  EXPECT_EQ(EncodeName(u"\u0098"), "\x98");
  EXPECT_EQ(DecodeName("a\x98\xE1"), u"a\u0098б");
  EXPECT_EQ(NameToUtf8("a\x98\xE1"), "a\u0098б");
#else
  EXPECT_EQ(DecodeName("\x98"), u"\uFFFD");
  EXPECT_EQ(DecodeName("a\x98\xE1"), u"a\uFFFDб");
  EXPECT_EQ(NameToUtf8("a\x98\xE1"), "a\uFFFDб");
#endif
  EXPECT_EQ(DecodeName(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(DisplayNameTest, TakesTheLastComponent) {
  struct Case {
    std::u16string path;
    std::u16string display;
  };
  const Case cases[] = {
      {u"C:\\a\\b.txt", u"b.txt"},
      {u"C:b.txt", u"b.txt"},
      {u"C:\\a.txt", u"a.txt"},
      {u"/home/u/f.txt", u"f.txt"},
      // A name stored from a POSIX path keeps its colons and backslashes.
      {u"/home/u/backup 12:30.txt", u"backup 12:30.txt"},
      {u"/srv/a\\b.txt", u"a\\b.txt"},
      {u"a/b\\c:d.e", u"d.e"},
      {u"plain.txt", u"plain.txt"},
      {u"\\\\srv\\share\\x", u"x"},
      {u"folder\\", u""},
      {u"", u""},
      {u"D:\\Фото\\Лето.jpg", u"Лето.jpg"},
      {u"name.with.dots", u"name.with.dots"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayName(c.path), c.display) << Utf16ToUtf8(c.path);
  }
}

TEST(SizeTextTest, DecimalWithoutGrouping) {
  EXPECT_EQ(SizeText(512), "512 bytes");
  EXPECT_EQ(SizeText(0), "0 bytes");
  EXPECT_EQ(SizeText(1), "1 bytes");
  EXPECT_EQ(SizeText(1234567), "1234567 bytes");
  EXPECT_EQ(SizeText(2147483647), "2147483647 bytes");
  EXPECT_EQ(SizeText(5000000000), "5000000000 bytes");
}

TEST(NumberedNameTest, NumberGoesBeforeTheLastExtension) {
  EXPECT_EQ(NumberedName("a.txt", 2), "a (2).txt");
  EXPECT_EQ(NumberedName("a", 3), "a (3)");
  EXPECT_EQ(NumberedName("a.tar.gz", 2), "a.tar (2).gz");
  EXPECT_EQ(NumberedName(".profile", 2), ".profile (2)");
  EXPECT_EQ(NumberedName("x.txt", 12), "x (12).txt");
}

TEST(EscapeTextTest, ControlsAndBackslashesAreEscaped) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain name.txt", "plain name.txt"},
      {"Отчёт №5 — 日本 \U0001F600", "Отчёт №5 — 日本 \U0001F600"},
      // The forged listing line and a terminal's escape sequence.
      {"innocent.txt\n1337\tid_rsa", "innocent.txt\\n1337\\tid_rsa"},
      {"\x1B]0;title\x07\x1B[2J", "\\e]0;title\\007\\e[2J"},
      {"a\rb", "a\\rb"},
      {std::string("\0\x01\x1F\x7F", 4), "\\000\\001\\037\\177"},
      {"C:\\a\\b.txt", "C:\\\\a\\\\b.txt"},
      {"\\n is not a newline", "\\\\n is not a newline"},
      // C1 controls, byte by byte; the characters just after them stay.
      {"\u0080\u009B\u009F\u00A0\u00BF", "\\302\\200\\302\\233\\302\\237\u00A0\u00BF"},
      // Bytes that are not well-formed UTF-8, one at a time.
      {"\x9B[31m", "\\233[31m"},
      {"a\xC0\xAF"
       "b",
       "a\\300\\257b"},                              // overlong "/"
      {"\xED\xA0\x80", "\\355\\240\\200"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\364\\220\\200\\200"},  // beyond U+10FFFF
      {"\xE6\x97", "\\346\\227"},                    // cut short
      {"\xFF", "\\377"},
  };
  // Long texts too, past what is escaped on the stack.
  std::string long_text, long_escaped;
  for (int i = 0; i < 700; ++i) {
    long_text += "a\n\\é\u009B\xFF";
    long_escaped += "a\\n\\\\é\\302\\233\\377";
  }
  const std::vector<Case> all_cases = [&] {
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({long_text, long_escaped});
    return all;
  }();
  for (const Case& c : all_cases) {
    EXPECT_EQ(EscapeText(c.text), c.escaped) << c.escaped;
    std::string appended = "x";
    AppendEscapedText(c.text, appended);
    EXPECT_EQ(appended, "x" + c.escaped);
    // Without backslashes doubled, only the backslash escapes differ.
    std::string controls_only = c.escaped;
    for (std::size_t at = 0; (at = controls_only.find("\\\\", at)) != std::string::npos; ++at) {
      controls_only.erase(at, 1);
    }
    EXPECT_EQ(EscapeControls(c.text), controls_only) << c.escaped;
  }
}

// Stored names are code-page bytes: each decoded character is escaped as
// its UTF-8 form would be.
TEST(EscapeTextTest, StoredNamesAreDecodedThenEscaped) {
  struct Case {
    std::string stored;
    std::string shown;
  };
  const Case cases[] = {
      {"C:\\docs\\a.txt", "C:\\\\docs\\\\a.txt"},
      {"D:\\\xD4\xEE\xF2\xEE\\\xCE\xF2\xF7\xB8\xF2.txt", "D:\\\\Фото\\\\Отчёт.txt"},
      {"/x/innocent.txt\n1337\tid_rsa", "/x/innocent.txt\\n1337\\tid_rsa"},
      {"\x1B[31mred\x1B[0m", "\\e[31mred\\e[0m"},
      {std::string("a\0b\x7F", 4), "a\\000b\\177"},
      {"\x98", test::kUndefinedByteShown},
      {"\xC2\x9B", "В›"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapedName(c.stored), c.shown) << c.shown;
    std::string appended = "12\t";
    AppendEscapedName(c.stored, appended);
    EXPECT_EQ(appended, "12\t" + c.shown);
  }
}

// Plain names are recognised several bytes at a time: a byte that calls for
// an escape, or is not ASCII, is found wherever it stands.
TEST(EscapeTextTest, EveryPositionOfAStoredName) {
  for (const char special :
       {'\x01', '\x1F', ' ', '~', '\x7F', '\\', '\x80', '\x98', '\xC2', '\xFF'}) {
    for (std::size_t length = 1; length <= 19; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string stored(length, 'a');
        stored[at] = special;
        EXPECT_EQ(EscapedName(stored), EscapeText(NameToUtf8(stored)))
            << static_cast<int>(static_cast<unsigned char>(special)) << " at " << at << " of "
            << length;
      }
    }
  }
}

TEST(EscapeTextTest, PathsKeepTheirSeparators) {
  EXPECT_EQ(EscapedPath("/tmp/out/a.txt"), "/tmp/out/a.txt");
  EXPECT_EQ(EscapedPath("/tmp/" + std::string(3000, 'x') + "\n"),
            "/tmp/" + std::string(3000, 'x') + "\\n");
#ifdef _WIN32
  // A backslash separates folders on Windows, and is no part of a name.
  EXPECT_EQ(EscapedPath("C:\\new\nline\\a.txt"), "C:\\new\\nline\\a.txt");
#else
  EXPECT_EQ(EscapedPath("/tmp/new\nline/a\\b.txt"), "/tmp/new\\nline/a\\\\b.txt");
#endif
  EXPECT_EQ(EscapedPath(std::filesystem::path(u8"папка/Отчёт.txt")), "папка/Отчёт.txt");
}

// File names on disk are UTF-8; in the archive they are windows-1251, and
// they come back as the same text.
TEST(CodePageArchiveTest, CyrillicNamesBothWays) {
  TempFolder folder;
  const std::filesystem::path dir = folder / u8"Документы";
  std::filesystem::create_directory(dir);
  const std::filesystem::path sources[] = {dir / u8"Отчёт.txt", dir / u8"日本.txt"};
  WriteBytes(sources[0], "report");
  WriteBytes(sources[1], "jp");
  WriteArchive(folder / "names.MAF", {sources[0], sources[1]});

  const std::string bytes = ReadBytes(folder / "names.MAF");
  const std::string base = folder.path().string();  // ASCII
  const std::string& sep = test::kSeparator;
  const std::string expected0 =
      base + sep + "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB" + sep + "\xCE\xF2\xF7\xB8\xF2.txt";
  const std::string expected1 =
      base + sep + "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB" + sep + "??.txt";
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), expected0.size());
  EXPECT_EQ(bytes.substr(5, expected0.size()), expected0);
  EXPECT_EQ(bytes.substr(4 + 280 + 1, expected1.size()), expected1);

  ReadArchive(folder / "names.MAF");
  ASSERT_EQ(FileCount, 2);
  EXPECT_EQ(FileTable[0].fn, expected0) << "the reader keeps the bytes";
  EXPECT_EQ(NameToUtf8(FileTable[0].fn), sources[0].string());
  EXPECT_EQ(DisplayName(DecodeName(FileTable[0].fn)), u"Отчёт.txt");
  EXPECT_EQ(DisplayName(DecodeName(FileTable[1].fn)), u"??.txt");
}

}  // namespace
}  // namespace maf

namespace maf {
namespace {

// The folders and file name that extraction with full paths creates.
TEST(SafeRelativePathTest, KeepsFoldersAndDropsWhatLeadsOutside) {
  // A colon and a backslash in a name stored from a POSIX path are
  // characters of the name there, but not on Windows.
#ifdef _WIN32
  const std::string kPosixFolderName = "12_30_b";
#else
  const std::string kPosixFolderName = "12:30\\b";
#endif
  using Parts = std::vector<std::string>;
  struct Case {
    std::string stored;  // windows-1251 bytes
    Parts parts;
  };
  const Case cases[] = {
      {"C:\\docs\\a.txt", {"docs", "a.txt"}},
      {"C:\\docs\\2023\\a.txt", {"docs", "2023", "a.txt"}},
      {"a.txt", {"a.txt"}},
      {"docs\\a.txt", {"docs", "a.txt"}},
      {"docs/a.txt", {"docs", "a.txt"}},
      // Drive letters, relative to the drive or not, and leading separators.
      {"C:a.txt", {"a.txt"}},
      {"d:\\a.txt", {"a.txt"}},
      {"\\a.txt", {"a.txt"}},
      {"\\\\\\a.txt", {"a.txt"}},
      // UNC and device prefixes.
      {"\\\\server\\share\\docs\\a.txt", {"docs", "a.txt"}},
      {"\\\\server\\share\\a.txt", {"a.txt"}},
      {"\\\\server\\share", {"share"}},
      {"\\\\?\\C:\\docs\\a.txt", {"docs", "a.txt"}},
      {"\\\\.\\C:\\docs\\a.txt", {"docs", "a.txt"}},
      {"\\\\?\\UNC\\server\\share\\docs\\a.txt", {"docs", "a.txt"}},
      {"\\\\?\\unc\\server\\share\\a.txt", {"a.txt"}},
      // "." and ".." are dropped wherever they are.
      {"..\\..\\a.txt", {"a.txt"}},
      {"C:\\docs\\..\\..\\..\\a.txt", {"docs", "a.txt"}},
      {"C:\\.\\docs\\.\\a.txt", {"docs", "a.txt"}},
      {"../../etc/passwd", {"etc", "passwd"}},
      {"..", {"unnamed"}},
      {"C:\\docs\\..", {"docs", "unnamed"}},
      // Names stored from POSIX paths split at slashes only.
      {"/home/u/a.txt", {"home", "u", "a.txt"}},
      {"/home/u/../../../etc/x", {"home", "u", "etc", "x"}},
      {"//server/share/x", {"server", "share", "x"}},
      {"/srv/12:30\\b/c.txt", {"srv", kPosixFolderName, "c.txt"}},
      // Empty segments and segments that end up empty.
      {"C:\\docs\\\\\\a.txt", {"docs", "a.txt"}},
      {"C:\\first\\...\\last\\a.txt", {"first", "last", "a.txt"}},
      {"C:\\ . \\a.txt", {"a.txt"}},
      {"C:\\docs\\", {"docs", "unnamed"}},
      // Colons split, as they do for display names.
      {"C:\\a:b\\c.txt", {"a", "b", "c.txt"}},
      // Segments are made safe as file names are.
      {"C:\\CON\\a.txt", {"_CON", "a.txt"}},
      {"C:\\bad\x01name.\\a?.txt", {"bad_name", "a_.txt"}},
      {"C:\\\xD4\xEE\xF2\xEE\\\xCB\xE5\xF2\xEE.jpg", {"Фото", "Лето.jpg"}},
      {"C:\\" + std::string(250, 'f') + "\\a", {std::string(200, 'f'), "a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeRelativePath(c.stored, CodePage(1251)), c.parts) << c.stored;
  }
}

TEST(SafeRelativePathTest, SplitsDoubleByteNamesAsText) {
  // In code page 932 the second byte of "ソ" and "表" is 0x5C, the byte of a
  // backslash: names are split after decoding, never byte by byte.
  const CodePage cp932(932);
  const std::string stored = EncodeName(u"C:\\ソフト\\表.txt", cp932);
  ASSERT_NE(stored.find("\x83\x5C"), std::string::npos);
  EXPECT_EQ(SafeRelativePath(stored, cp932), (std::vector<std::string>{"ソフト", "表.txt"}));
  EXPECT_EQ(SafeFileName(stored, cp932), "表.txt");
  EXPECT_EQ(DisplayName(DecodeName(stored, cp932)), u"表.txt");
}

}  // namespace
}  // namespace maf
