// Stored names: a path that fits is stored exactly; a longer one keeps its
// file name whole and gives up folders in the middle.
#include "maf/stored_name.h"

#include <gtest/gtest.h>

#include <string>

#include "maf/codepage.h"
#include "maf/names.h"

namespace maf {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct StoredNameCase {
  const char* label;
  std::string path;      // UTF-8
  std::string expected;  // windows-1251 bytes
  bool shortened;
};

void PrintTo(const StoredNameCase& c, std::ostream* os) { *os << c.label; }

const std::string kA = std::string(100, 'a');
const std::string kB = std::string(100, 'b');
const std::string kC = std::string(100, 'c');

const StoredNameCase kCases[] = {
    {"Short", "/home/user/a.txt", "/home/user/a.txt", false},
    {"Exactly255", "/" + kA + "/" + kB + "/" + std::string(52, 'n'),
     "/" + kA + "/" + kB + "/" + std::string(52, 'n'), false},
    // One byte too many: the folder nearest the file is kept first.
    {"256", "/" + kA + "/" + kB + "/" + std::string(53, 'n'),
     "/.../" + kB + "/" + std::string(53, 'n'), true},
    {"FirstAndLastFoldersKept", "/" + kA + "/" + kB + "/" + kC + "/file.txt",
     "/" + kA + "/.../" + kC + "/file.txt", true},
    {"ManyShortFolders", Repeat("/folder", 40) + "/name.txt",
     Repeat("/folder", 17) + "/..." + Repeat("/folder", 17) + "/name.txt", true},
    // Cyrillic letters are one byte each in the code page.
    {"Cyrillic",
     "/" + Repeat("д", 100) + "/" + Repeat("п", 100) + "/" + Repeat("к", 100) + "/файл.txt",
     "/" + std::string(100, '\xE4') + "/.../" + std::string(100, '\xEA') + "/\xF4\xE0\xE9\xEB.txt",
     true},
    // A file name too long on its own is cut before its extension.
    {"LongFileName", "/dir/" + std::string(300, 'n') + ".txt",
     "/.../" + std::string(246, 'n') + ".txt", true},
};

class StoredNameTest : public ::testing::TestWithParam<StoredNameCase> {};

TEST_P(StoredNameTest, KeepsTheFileName) {
  const StoredNameCase& c = GetParam();
  const StoredName stored = MakeStoredName(Utf8ToUtf16(c.path));
  EXPECT_EQ(stored.bytes, c.expected);
  EXPECT_EQ(stored.shortened, c.shortened);
  EXPECT_LE(stored.bytes.size(), 255u);
  if (c.shortened) {
    // What the lists show is still the file's own name.
    const std::u16string path = Utf8ToUtf16(c.path);
    const std::u16string shown = DisplayName(DecodeName(stored.bytes));
    if (c.path.size() - c.path.rfind('/') < 200) {
      EXPECT_EQ(shown, DisplayName(path));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredNameTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Whether the code page holds the path: `changed` says so, and a character
// it lacks never becomes a character that gives the path its structure.
struct ChangedCase {
  const char* label;
  std::u16string path;
  unsigned code_page;
  std::string expected;
  bool changed;
};

void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.label; }

const ChangedCase kChangedCases[] = {
    {"Exact", u"/d/Отчёт.txt", 1251, "/d/\xCE\xF2\xF7\xB8\xF2.txt", false},
    {"BestFitLetter", u"/d/café.txt", 1251, "/d/cafe.txt", true},
    {"NoEquivalent", u"/d/日本.txt", 1251, "/d/??.txt", true},
    {"FullwidthReverseSolidus", u"/d/a\uFF3C..\uFF3Cb.txt", 1252, "/d/a?..?b.txt", true},
    {"FullwidthSolidus", u"/d/a\uFF0F..\uFF0Fb.txt", 1251, "/d/a?..?b.txt", true},
    {"FullwidthColon", u"/d/c\uFF1Ad.txt", 1252, "/d/c?d.txt", true},
    {"FullwidthFullStops", u"/d/\uFF0E\uFF0E/x", 1250, "/d/?\?/x", true},
    {"FullwidthAsterisk", u"/d/\uFF0A.txt", 1251, "/d/?.txt", true},
    // Where the code page has the character itself, it is stored exactly.
    {"FullwidthInShiftJis", u"/d/a\uFF3Cb.txt", 932,
     "/d/a\x81\x5F"
     "b.txt",
     false},
    // A shortened name is told of too when a part of it changed.
    {"ShortenedAndChanged",
     u"/" + std::u16string(150, u'a') + u"/" + std::u16string(150, u'b') + u"/日.txt", 1251,
     "/.../" + std::string(150, 'b') + "/?.txt", true},
    {"ShortenedOnly",
     u"/" + std::u16string(150, u'a') + u"/" + std::u16string(150, u'b') + u"/x.txt", 1251,
     "/.../" + std::string(150, 'b') + "/x.txt", false},
};

class StoredNameChangedTest : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(StoredNameChangedTest, SaysWhetherTheCodePageHoldsThePath) {
  const ChangedCase& c = GetParam();
  const StoredName stored = MakeStoredName(c.path, CodePage(c.code_page));
  EXPECT_EQ(stored.bytes, c.expected);
  EXPECT_EQ(stored.changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredNameChangedTest, ::testing::ValuesIn(kChangedCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace maf
