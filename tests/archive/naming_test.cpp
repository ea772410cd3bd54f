// The names extraction gives, worked out without writing anything (for
// mount, convert and diff), against the names extraction really gives in an
// empty folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "maf/extract.h"
#include "maf/extraction_paths.h"
#include "maf/numbered_names.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Member;
using test::TempFolder;

// The paths extraction writes, relative to the folder, "/" between parts.
std::vector<std::string> Extracted(const std::vector<std::string>& stored, bool full_paths) {
  TempFolder folder;
  std::vector<Member> members;
  for (const std::string& name : stored) members.push_back({name, "x"});
  test::WriteBytes(folder / "t.MAF", BuildArchive(members));
  std::filesystem::create_directory(folder / "out");
  ExtractOptions options;
  options.full_paths = full_paths;
  std::vector<std::string> paths;
  options.written = [&](const std::filesystem::path& path) {
    paths.push_back(path.lexically_relative(folder / "out").generic_string());
  };
  ExtractArchive(folder / "t.MAF", folder / "out", options);
  return paths;
}

std::vector<std::string> Worked(const std::vector<std::string>& stored, bool full_paths) {
  std::vector<TFileNfo> records;
  for (const std::string& name : stored) records.push_back({name, 1, 0});
  NamingOptions options;
  options.full_paths = full_paths;
  return ExtractionPaths(records, options);
}

struct NamingCase {
  const char* label;
  std::vector<std::string> stored;
  std::vector<std::string> flat;  // without full paths
  std::vector<std::string> full;  // with
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.label; }

class NamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingTest, AsExtractionNamesThem) {
  const NamingCase& c = GetParam();
  EXPECT_EQ(Worked(c.stored, false), c.flat);
  EXPECT_EQ(Worked(c.stored, true), c.full);
  EXPECT_EQ(Extracted(c.stored, false), c.flat);
  EXPECT_EQ(Extracted(c.stored, true), c.full);
}

// A file name stored from a POSIX path, with a colon and a backslash in it,
// as extraction names it: they are characters of names on POSIX systems,
// but not on Windows.
#ifdef _WIN32
const std::string kPosixFileName = "12_30_x";
#else
const std::string kPosixFileName = "12:30\\x";
#endif

INSTANTIATE_TEST_SUITE_P(
    Names, NamingTest,
    ::testing::Values(
        NamingCase{"Repeated",
                   {"C:\\a\\x.txt", "D:\\b\\x.txt", "x.txt"},
                   {"x.txt", "x (2).txt", "x (3).txt"},
                   {"a/x.txt", "b/x.txt", "x.txt"}},
        // A name that is itself a number extraction would give.
        NamingCase{"NumberedNameStored",
                   {"C:\\x (2).txt", "C:\\x.txt", "D:\\x.txt"},
                   {"x (2).txt", "x.txt", "x (3).txt"},
                   {"x (2).txt", "x.txt", "x (3).txt"}},
        NamingCase{"FileThenFolder",
                   {"C:\\x", "C:\\x\\y.txt", "C:\\x\\z.txt", "C:\\x (2)"},
                   {"x", "y.txt", "z.txt", "x (2)"},
                   {"x", "x (2)/y.txt", "x (2)/z.txt", "x (2) (2)"}},
        NamingCase{"FolderThenFile",
                   {"C:\\x\\y.txt", "C:\\x", "D:\\x\\y.txt"},
                   {"y.txt", "x", "y (2).txt"},
                   {"x/y.txt", "x (2)", "x/y (2).txt"}},
        NamingCase{"DeepAndUnsafe",
                   {"C:\\CON\\a\\..\\b?.txt", "/home/u/12:30\\x", "", "C:\\\xCE\xF2\xF7\xB8\xF2"},
                   {"b_.txt", kPosixFileName, "unnamed", "Отчёт"},
                   {"_CON/a/b_.txt", "home/u/" + kPosixFileName, "unnamed", "Отчёт"}}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.label); });

// Random names made of a few parts that clash as files, as folders and as
// numbers, worked out and extracted alike.
TEST(NamingRandomTest, AgreesWithExtraction) {
  const char* parts[] = {"a", "b", "a (2)", "c.txt", "c (2).txt", "c (3).txt"};
  std::mt19937 random(31);
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> stored;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      std::string name = "C:";
      const int depth = 1 + static_cast<int>(random() % 3);
      for (int d = 0; d < depth; ++d) name += std::string("\\") + parts[random() % 6];
      stored.push_back(name);
    }
    for (const bool full_paths : {false, true}) {
      ASSERT_EQ(Worked(stored, full_paths), Extracted(stored, full_paths))
          << "round " << round << (full_paths ? " with" : " without") << " full paths";
    }
  }
}

}  // namespace
}  // namespace maf
