// Code pages chosen by the user: their names, names stored and read in each,
// the 255-byte limit of double-byte names, and detection from an archive's
// names.
#include "maf/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "maf/reader.h"
#include "maf/stored_name.h"

namespace maf {
namespace {

struct RoundTrip {
  unsigned code_page;
  std::u16string text;
  std::string bytes;  // the text in that code page, as Windows stores it
};

// Bytes taken from the code pages' published tables, not from this library.
const RoundTrip kRoundTrips[] = {
    {1250, u"Žluťoučký kůň.txt", "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2.txt"},
    {1251, u"Привет, Ёж.txt", "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6.txt"},
    {1252, u"Café Müller €.txt", "Caf\xE9 M\xFCller \x80.txt"},
    {1253, u"Αθήνα Ώρα.txt", "\xC1\xE8\xDE\xED\xE1 \xBF\xF1\xE1.txt"},
    {1254, u"İstanbul Şişli ğ.txt", "\xDDstanbul \xDEi\xFEli \xF0.txt"},
    {1255, u"שלום.txt", "\xF9\xEC\xE5\xED.txt"},
    {1256, u"مرحبا.txt", "\xE3\xD1\xCD\xC8\xC7.txt"},
    {1257, u"Ąžuolas Šiauliai.txt", "\xC0\xFEuolas \xD0iauliai.txt"},
    {1258, u"Đông Hà.txt", "\xD0\xF4ng H\xE0.txt"},
    {866, u"Привет, Ёж.txt", "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6.txt"},
    {874, u"สวัสดี.txt", "\xCA\xC7\xD1\xCA\xB4\xD5.txt"},
    {932, u"C:\\日本語のファイル.txt",
     "C:\\\x93\xFA\x96{\x8C\xEA\x82\xCC\x83t\x83@\x83"
     "C\x83\x8B.txt"},
    {936, u"中文文件.txt", "\xD6\xD0\xCE\xC4\xCE\xC4\xBC\xFE.txt"},
    {949, u"한국어 파일.txt", "\xC7\xD1\xB1\xB9\xBE\xEE \xC6\xC4\xC0\xCF.txt"},
    {950, u"中文檔案.txt", "\xA4\xA4\xA4\xE5\xC0\xC9\xAE\xD7.txt"},
};

TEST(CodePageTest, EachCodePageRoundTrips) {
  ASSERT_EQ(CodePage::Supported().size(), std::size(kRoundTrips));
  for (const RoundTrip& c : kRoundTrips) {
    const CodePage code_page(c.code_page);
    SCOPED_TRACE(code_page.Name());
    EXPECT_EQ(EncodeName(c.text, code_page), c.bytes);
    EXPECT_EQ(EncodeText(c.text, code_page), c.bytes);
    EXPECT_EQ(DecodeName(c.bytes, code_page), c.text);
    EXPECT_EQ(NameToUtf8(c.bytes, code_page), Utf16ToUtf8(c.text));
    // Appending keeps what is there, in single- and double-byte code pages.
    std::string out = "x";
    AppendNameUtf8(c.bytes, out, code_page);
    EXPECT_EQ(out, "x" + Utf16ToUtf8(c.text));
    EXPECT_EQ(MakeStoredName(c.text, code_page).bytes, c.bytes);
  }
}

TEST(CodePageTest, DefaultIsWindows1251AndTheOldFunctionsUseIt) {
  EXPECT_EQ(CodePage::Default(), CodePage(1251));
  EXPECT_EQ(EncodeName(u"Ёж"), EncodeName(u"Ёж", CodePage(1251)));
  EXPECT_EQ(DecodeName("\xA8\xE6"), u"Ёж");
  EXPECT_EQ(NameToUtf8("\xA8\xE6"), "Ёж");
  // The same bytes mean other letters in other code pages.
  EXPECT_EQ(DecodeName("\xA8\xE6", CodePage(1252)), u"¨æ");
  EXPECT_EQ(DecodeName("\xA8\xE6", CodePage(866)), u"иц");
}

TEST(CodePageTest, CharactersWithoutAnEquivalentBecomeBestFitOrQuestionMarks) {
  struct Case {
    unsigned code_page;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {1252, u"Привет", "??????"}, {1252, u"Ā", "A"},
      {1253, u"café", "cafe"},     {866, u"€", "?"},
      {932, u"Ж", "\x84\x47"},  // Japanese code pages hold Cyrillic
      {932, u"한", "?"},           {936, u"a\U0001F600b", "a?b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeName(c.text, CodePage(c.code_page)), c.bytes)
        << c.code_page << " " << Utf16ToUtf8(c.text);
  }
}

TEST(CodePageTest, DoubleByteNamesAreCutBetweenCharacters) {
  struct Case {
    unsigned code_page;
    std::u16string text;
    std::size_t bytes;       // length of the stored name
    std::u16string decoded;  // what it reads back as
  };
  const std::u16string kanji(200, u'漢');
  const Case cases[] = {
      // 200 characters of two bytes: 127 fit in 254 bytes, and half of the
      // 128th is not stored.
      {932, kanji, 254, kanji.substr(0, 127)},
      {936, kanji, 254, kanji.substr(0, 127)},
      {950, kanji, 254, kanji.substr(0, 127)},
      {949, std::u16string(200, u'한'), 254, std::u16string(127, u'한')},
      // One single-byte character first: exactly 255 bytes fit.
      {932, u"a" + kanji, 255, u"a" + kanji.substr(0, 127)},
      // Half-width katakana take one byte in code page 932.
      {932, std::u16string(300, u'ｱ'), 255, std::u16string(255, u'ｱ')},
      // At most 255 code units are stored, whatever they take.
      {1251, std::u16string(300, u'ж'), 255, std::u16string(255, u'ж')},
  };
  for (const Case& c : cases) {
    const CodePage code_page(c.code_page);
    SCOPED_TRACE(code_page.Name());
    const std::string stored = EncodeName(c.text, code_page);
    EXPECT_EQ(stored.size(), c.bytes);
    EXPECT_EQ(DecodeName(stored, code_page), c.decoded);
  }
  // The measure for building names has no limit.
  EXPECT_EQ(EncodeText(kanji, CodePage(932)).size(), 400u);
}

TEST(CodePageTest, LongDoubleByteNamesKeepTheFileName) {
  // Folders of kanji: the stored name keeps the file's name whole and never
  // ends in half a character.
  std::u16string path;
  for (int i = 0; i < 10; ++i) path += u"/" + std::u16string(20, u'漢');
  path += u"/報告書.txt";
  const StoredName stored = MakeStoredName(path, CodePage(932));
  EXPECT_TRUE(stored.shortened);
  EXPECT_LE(stored.bytes.size(), 255u);
  const std::u16string back = DecodeName(stored.bytes, CodePage(932));
  EXPECT_TRUE(back.ends_with(u"/報告書.txt")) << Utf16ToUtf8(back);
  EXPECT_NE(back.find(u"/.../"), std::u16string::npos) << Utf16ToUtf8(back);
  EXPECT_EQ(EncodeText(back, CodePage(932)), stored.bytes);
}

TEST(CodePageTest, ParsesNumbersAndUsualNames) {
  struct Case {
    const char* name;
    std::optional<unsigned> number;
  };
  const Case cases[] = {
      {"1251", 1251},
      {"1250", 1250},
      {"1258", 1258},
      {"windows-1252", 1252},
      {"WINDOWS-1252", 1252},
      {"cp1253", 1253},
      {"CP1254", 1254},
      {"win1255", 1255},
      {"866", 866},
      {"cp866", 866},
      {"IBM866", 866},
      {"ibm-866", 866},
      {"874", 874},
      {"windows-874", 874},
      {"tis-620", 874},
      {"932", 932},
      {"cp932", 932},
      {"Shift_JIS", 932},
      {"sjis", 932},
      {"windows-31j", 932},
      {"936", 936},
      {"GBK", 936},
      {"gb2312", 936},
      {"949", 949},
      {"euc-kr", 949},
      {"UHC", 949},
      {"950", 950},
      {"Big5", 950},
      {"cp950", 950},
      {"", std::nullopt},
      {"auto", std::nullopt},
      {"utf-8", std::nullopt},
      {"65001", std::nullopt},
      {"1249", std::nullopt},
      {"1259", std::nullopt},
      {"12510", std::nullopt},
      {"windows-", std::nullopt},
      {"cp", std::nullopt},
      {" 1251", std::nullopt},
      {"1251 ", std::nullopt},
      {"koi8-r", std::nullopt},
      {"437", std::nullopt},
      {"-1251", std::nullopt},
      {"+1251", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CodePage> parsed = CodePage::Parse(c.name);
    ASSERT_EQ(parsed.has_value(), c.number.has_value()) << c.name;
    if (parsed) {
      EXPECT_EQ(parsed->number(), *c.number) << c.name;
    }
  }
  // Every code page's own name reads back as itself.
  for (const CodePage code_page : CodePage::Supported()) {
    EXPECT_EQ(CodePage::Parse(code_page.Name()), code_page) << code_page.Name();
    EXPECT_EQ(CodePage::Parse(std::to_string(code_page.number())), code_page);
  }
  EXPECT_EQ(CodePage(1251).Name(), "windows-1251");
  EXPECT_EQ(CodePage(866).Name(), "cp866");
  EXPECT_EQ(CodePage(874).Name(), "windows-874");
  EXPECT_EQ(CodePage(932).Name(), "cp932");
  EXPECT_TRUE(CodePage(1252).IsSingleByte());
  EXPECT_TRUE(CodePage(866).IsSingleByte());
  EXPECT_FALSE(CodePage(949).IsSingleByte());
}

// Sets of names as our users' archives hold them, each written in its own
// code page.
struct NameSet {
  const char* label;
  unsigned code_page;
  std::vector<std::u16string> names;
};

const NameSet kNameSets[] = {
    {"Russian",
     1251,
     {u"C:\\Документы\\Отчёт за 2023 год.docx", u"C:\\Документы\\Договор аренды.pdf",
      u"D:\\Фотографии\\Отпуск на море\\IMG_0001.jpg", u"C:\\Работа\\Счёт-фактура №15.xls",
      u"C:\\Рабочий стол\\Список покупок.txt", u"E:\\Архив\\Бухгалтерия\\Баланс.xlsx"}},
    {"WesternEuropean",
     1252,
     {u"C:\\Dokumente\\Übersicht Preisliste.xls", u"C:\\Documents\\Résumé.doc",
      u"D:\\Photos\\Café Müller.jpg", u"C:\\Música\\Canción de la niña.mp3",
      u"C:\\Documents\\Façade été.png", u"C:\\Dokumente\\Straßenbahn Fahrplan.pdf",
      u"C:\\Documents\\Noël à Genève.txt", u"C:\\Bilder\\Größe und Gewicht.doc"}},
    {"Greek",
     1253,
     {u"C:\\Έγγραφα\\Αναφορά πωλήσεων.doc", u"C:\\Φωτογραφίες\\Διακοπές στη Κρήτη.jpg",
      u"C:\\Έγγραφα\\Συμβόλαιο ενοικίασης.pdf", u"D:\\Μουσική\\Τραγούδια της θάλασσας.mp3",
      u"C:\\Επιφάνεια εργασίας\\Λίστα αγορών.txt", u"E:\\Αρχείο\\Λογιστήριο\\Ισολογισμός.xlsx"}},
    {"Japanese",
     932,
     {u"C:\\ドキュメント\\報告書2023年度.docx", u"C:\\写真\\旅行\\沖縄の海.jpg",
      u"C:\\ドキュメント\\会議資料.pptx", u"D:\\音楽\\夏の歌.mp3",
      u"C:\\デスクトップ\\買い物リスト.txt", u"C:\\ドキュメント\\契約書の写し.pdf",
      u"E:\\アーカイブ\\経理\\貸借対照表.xlsx"}},
    {"RussianDos",
     866,
     {u"C:\\Документы\\Отчёт за 2023 год.docx", u"C:\\Документы\\Договор аренды.pdf",
      u"D:\\Фотографии\\Отпуск на море.jpg", u"C:\\Работа\\Счёт-фактура.xls"}},
    {"Korean",
     949,
     {u"C:\\문서\\보고서 2023.docx", u"C:\\사진\\여행\\바다.jpg", u"C:\\문서\\회의 자료.pptx"}},
    {"SimplifiedChinese",
     936,
     {u"C:\\文档\\报告2023年.docx", u"C:\\照片\\旅行\\海边.jpg", u"C:\\文档\\会议资料.pptx"}},
    {"TraditionalChinese",
     950,
     {u"C:\\文件\\報告2023年.docx", u"C:\\照片\\旅行\\海邊.jpg", u"C:\\文件\\會議資料.pptx"}},
};

CodePageGuess Detect(const std::vector<std::string>& stored) {
  std::vector<std::string_view> views(stored.begin(), stored.end());
  return DetectCodePage(views);
}

TEST(DetectCodePageTest, EachNameSetIsDetectedInItsOwnCodePage) {
#ifdef _WIN32
  GTEST_SKIP() << "libuchardet is not built for Windows, where code pages are not guessed";
#endif
  ASSERT_TRUE(CanDetectCodePage());
  for (const NameSet& set : kNameSets) {
    SCOPED_TRACE(set.label);
    const CodePage code_page(set.code_page);
    std::vector<std::string> stored;
    for (const std::u16string& name : set.names) stored.push_back(EncodeName(name, code_page));
    const CodePageGuess guess = Detect(stored);
    EXPECT_TRUE(guess.confident) << guess.detected;
    EXPECT_EQ(guess.code_page, code_page) << guess.detected;
    // The same from a directory's entries.
    std::vector<TFileNfo> entries(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) entries[i].fn = stored[i];
    EXPECT_EQ(DetectCodePage(entries).code_page, code_page);
    // Read in the code page chosen, every name comes back as it was.
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(DecodeName(stored[i], guess.code_page), set.names[i]);
    }
  }
}

TEST(DetectCodePageTest, WeakGuessesFallBackToTheDefault) {
  struct Case {
    const char* label;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"NoNames", {}},
      {"OnlyAscii", {"C:\\a.txt", "C:\\docs\\b.txt"}},
      // Two accented letters say too little to tell the code pages apart.
      {"TooLittleText", {EncodeName(u"C:\\Documents\\Résumé.doc", CodePage(1252))}},
      // Russian in KOI8-R, a code page Windows archives do not use.
      {"UnsupportedCharacterSet",
       {"C:\\\xE4\xCF\xCB\xD5\xCD\xC5\xCE\xD4\xD9\\\xEF\xD4\xDE\xA3\xD4 \xDA\xC1 2023 "
        "\xC7\xCF\xC4.docx",
        "C:\\\xE4\xCF\xCB\xD5\xCD\xC5\xCE\xD4\xD9\\\xE4\xCF\xC7\xCF\xD7\xCF\xD2 "
        "\xC1\xD2\xC5\xCE\xC4\xD9.pdf",
        "D:\\\xE6\xCF\xD4\xCF\xC7\xD2\xC1\xC6\xC9\xC9\\\xEF\xD4\xD0\xD5\xD3\xCB \xCE\xC1 "
        "\xCD\xCF\xD2\xC5.jpg"}},
      // Bytes that are no text at all.
      {"Noise",
       {"\x81\xFE\x9A\xC3\x8F\xD1\xE7\x90\xAB\x85\xFF\x8D\x9C\xB2\xF3\x83",
        "\x9E\x8B\xF7\xA1\x80\xDD\x86\xC9\x9F\xEA\x84\xB6\x8C\xFB\x93\xA0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CodePageGuess guess = Detect(c.stored);
    EXPECT_FALSE(guess.confident) << guess.detected;
    EXPECT_EQ(guess.code_page, CodePage::Default());
  }
}

// Four Western names tell the Western and Central European code pages
// (and the Baltic, Turkish and Vietnamese ones) no apart: whatever the
// detector answers is a guess, and the others that read the names as
// letters are offered beside it; the code pages that would mix scripts in
// a word ("GrцЯe") are not.
TEST(DetectCodePageTest, FewNamesAreAGuessWithItsRunnersUp) {
#ifdef _WIN32
  GTEST_SKIP() << "libuchardet is not built for Windows, where code pages are not guessed";
#endif
  ASSERT_TRUE(CanDetectCodePage());
  std::vector<std::string> stored;
  for (const std::u16string_view name : {u"Größe", u"café", u"naïve_résumé", u"Ångström"}) {
    stored.push_back(EncodeName(name, CodePage(1252)));
  }
  const CodePageGuess guess = Detect(stored);
  EXPECT_FALSE(guess.confident) << guess.detected;
  EXPECT_EQ(guess.code_page, CodePage::Default());
  ASSERT_GE(guess.candidates.size(), 2u) << guess.detected;
  const std::optional<CodePage> answered = CodePage::Parse(guess.detected);
  if (answered) {
    EXPECT_EQ(guess.candidates.front(), *answered);
  }
  for (const unsigned number : {1250u, 1252u}) {
    EXPECT_NE(std::find(guess.candidates.begin(), guess.candidates.end(), CodePage(number)),
              guess.candidates.end())
        << number;
  }
  for (const unsigned number : {1251u, 1253u, 866u, 932u, 936u}) {
    EXPECT_EQ(std::find(guess.candidates.begin(), guess.candidates.end(), CodePage(number)),
              guess.candidates.end())
        << number;
  }
  // The candidates read every name as it was written, or as other letters.
  for (const CodePage candidate : guess.candidates) {
    EXPECT_EQ(DecodeName(stored[1], candidate).substr(0, 3), u"caf");
  }
}

// A strong guess has no runners-up to offer.
TEST(DetectCodePageTest, StrongGuessesOfferNoOthers) {
#ifdef _WIN32
  GTEST_SKIP() << "libuchardet is not built for Windows, where code pages are not guessed";
#endif
  for (const NameSet& set : kNameSets) {
    SCOPED_TRACE(set.label);
    std::vector<std::string> stored;
    for (const std::u16string& name : set.names)
      stored.push_back(EncodeName(name, CodePage(set.code_page)));
    const CodePageGuess guess = Detect(stored);
    EXPECT_TRUE(guess.confident);
    EXPECT_TRUE(guess.candidates.empty());
  }
}

}  // namespace
}  // namespace maf
