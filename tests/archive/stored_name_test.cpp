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

}  // namespace
}  // namespace maf
