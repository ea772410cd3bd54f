// Conversion to ZIP, tar and 7z and back: names, bytes, limits, failures.
#include "maf/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/reader.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Listing;
using test::Member;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

namespace fs = std::filesystem;

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// Members with a name in the code page (windows-1251: "Отчёт.txt"), names
// that repeat, an empty member and one larger than the blocks copied.
const std::vector<Member> kMembers = {
    {"C:\\docs\\\xCE\xF2\xF7\xB8\xF2.txt", "report"},
    {"C:\\a\\same.txt", "first"},
    {"C:\\b\\same.txt", "second"},
    {"/home/u/empty", ""},
    {"D:\\big.bin", RandomBytes((1 << 20) + 7, 3)},
};

// What comes back from the converted archive: the names extraction gives,
// stored as plain names, and the same bytes.
const std::vector<Member> kBack = {
    {"\xCE\xF2\xF7\xB8\xF2.txt", "report"},
    {"same.txt", "first"},
    {"same (2).txt", "second"},
    {"empty", ""},
    {"big.bin", kMembers[4].data},
};

struct FormatCase {
  const char* file_name;
  ForeignFormat format;
  // libarchive's 7z writer puts the files without data after the others.
  bool empty_files_last = false;
};

// Archives compared without printing megabytes when they differ.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin());
  EXPECT_TRUE(diff.first == actual.end())
      << "first difference at byte " << (diff.first - actual.begin());
}

class ConvertTest : public ::testing::TestWithParam<FormatCase> {};

// MAF to each format and back gives exactly the archive of the members
// under the names extraction gives them, byte for byte.
TEST_P(ConvertTest, ConvertAndBackGivesTheSameBytes) {
  TempFolder folder;
  WriteBytes(folder / "t.MAF", BuildArchive(kMembers));
  const fs::path converted = folder / GetParam().file_name;
  ASSERT_EQ(FormatOfName(converted), GetParam().format);
  std::uint64_t last = 0;
  ConvertOptions options;
  options.progress = [&](std::uint64_t done, std::uint64_t total, std::string_view) {
    EXPECT_GE(done, last);
    EXPECT_EQ(total, (1u << 20) + 7 + 17);
    last = done;
    return true;
  };
  ConvertArchive(folder / "t.MAF", converted, GetParam().format, options);
  EXPECT_EQ(last, (1u << 20) + 7 + 17);
  EXPECT_EQ(Listing(folder.path()),
            (std::set<std::string>{"t.MAF", GetParam().file_name}));  // nothing left beside

  std::vector<std::string> notices;
  WriteOptions write;
  write.notice = [&](std::string_view n) { notices.emplace_back(n); };
  PackFromArchive(folder / "back.MAF", converted, write);
  std::vector<Member> back = kBack;
  if (GetParam().empty_files_last) std::rotate(back.begin() + 3, back.begin() + 4, back.end());
  ExpectSameBytes(ReadBytes(folder / "back.MAF"), BuildArchive(back));
  EXPECT_TRUE(notices.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertTest,
                         ::testing::Values(FormatCase{"out.zip", ForeignFormat::kZip},
                                           FormatCase{"out.tar", ForeignFormat::kTar},
                                           FormatCase{"out.tar.gz", ForeignFormat::kTarGz},
                                           FormatCase{"out.TGZ", ForeignFormat::kTarGz},
                                           FormatCase{"out.tar.xz", ForeignFormat::kTarXz},
                                           FormatCase{"out.tar.bz2", ForeignFormat::kTarBz2},
                                           FormatCase{"out.7z", ForeignFormat::kSevenZip, true}),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.file_name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

TEST(FormatOfNameTest, KnowsTheEndingsOnly) {
  EXPECT_EQ(FormatOfName("a.ZIP"), ForeignFormat::kZip);
  EXPECT_EQ(FormatOfName("dir.zip/a.tbz"), ForeignFormat::kTarBz2);
  EXPECT_EQ(FormatOfName("a.txz"), ForeignFormat::kTarXz);
  EXPECT_EQ(FormatOfName("a.tbz2"), ForeignFormat::kTarBz2);
  for (const char* name : {"a.MAF", "a.gz", "a.zip.txt", "zip", ".zip", "a.rar", "a"}) {
    EXPECT_EQ(FormatOfName(name), std::nullopt) << name;
  }
}

// A damaged archive is refused before anything is written; an existing
// output stays as it was.
TEST(ConvertArchiveTest, RefusesDamagedArchivesAndKeepsTheOutput) {
  TempFolder folder;
  std::string bytes = BuildArchive({{"a", "alpha"}, {"b", "beta"}});
  bytes.resize(bytes.size() - 1);
  WriteBytes(folder / "cut.MAF", bytes);
  WriteBytes(folder / "out.zip", "the user's own");
  try {
    ConvertArchive(folder / "cut.MAF", folder / "out.zip", ForeignFormat::kZip);
    FAIL() << "no error";
  } catch (const DamagedArchiveError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Archive \"" + (folder / "cut.MAF").string() +
                  "\" is damaged: member 2 \"b\": its data (bytes 569 to 572) lies beyond the end "
                  "of the file, which has 572 bytes");
  }
  EXPECT_EQ(ReadBytes(folder / "out.zip"), "the user's own");

  WriteBytes(folder / "t.MAF", BuildArchive({{"a", std::string(3 << 20, 'a')}}));
  ConvertOptions cancel;
  cancel.progress = [](std::uint64_t done, std::uint64_t, std::string_view) { return done == 0; };
  EXPECT_THROW(ConvertArchive(folder / "t.MAF", folder / "out.zip", ForeignFormat::kZip, cancel),
               Cancelled);
  EXPECT_EQ(ReadBytes(folder / "out.zip"), "the user's own");
  EXPECT_EQ(Listing(folder.path()), (std::set<std::string>{"cut.MAF", "t.MAF", "out.zip"}));
  EXPECT_THROW(ConvertArchive(folder / "t.MAF", folder / "nowhere/out.zip", ForeignFormat::kZip),
               CreateError);
}

// A tar header (ustar) for a regular file of `size` bytes named `name`,
// without its data.
std::string TarHeader(const std::string& name, std::uint64_t size, char type = '0') {
  std::string header(512, '\0');
  header.replace(0, name.size(), name);
  header.replace(100, 7, "0000644");
  header.replace(108, 7, "0000000");
  header.replace(116, 7, "0000000");
  char octal[16];
  std::snprintf(octal, sizeof octal, "%011llo", static_cast<unsigned long long>(size));
  header.replace(124, 11, octal);
  header.replace(136, 11, "00000000000");
  header[156] = type;
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(octal, sizeof octal, "%06o", sum);
  header.replace(148, 7, std::string(octal, 6) + '\0');
  return header;
}

std::string Padded(std::string data) {
  data.append((512 - data.size() % 512) % 512, '\0');
  return data;
}

// Regular files only, each under its path with backslashes; folders left
// out silently, links with a notice; members of 2 GiB or more refused by
// name before anything is written.
TEST(PackFromArchiveTest, RegularFilesUnderTheirPaths) {
  TempFolder folder;
  const std::string tar = TarHeader("dir/", 0, '5') + TarHeader("dir/sub/a.txt", 5) +
                          Padded("alpha") + TarHeader("link", 0, '2') + TarHeader("b.txt", 4) +
                          Padded("beta") + std::string(1024, '\0');
  MemorySource source(tar);
  std::vector<std::string> notices;
  WriteOptions write;
  write.notice = [&](std::string_view n) { notices.emplace_back(n); };
  PackFromArchive(folder / "t.MAF", source, "in.tar", write);
  EXPECT_EQ(ReadBytes(folder / "t.MAF"),
            BuildArchive({{"dir\\sub\\a.txt", "alpha"}, {"b.txt", "beta"}}));
  EXPECT_EQ(notices, std::vector<std::string>{"Left out \"link\" of \"" +
                                              (fs::current_path() / "in.tar").string() +
                                              "\": it is a symbolic link, not a regular file"});

  WriteBytes(folder / "t.MAF", "previous");
  const std::string huge = TarHeader("small", 1) + Padded("x") +
                           TarHeader("huge.bin", std::uint64_t{2} << 30) + std::string(1024, '\0');
  MemorySource huge_source(huge);
  try {
    PackFromArchive(folder / "t.MAF", huge_source, "in.tar");
    FAIL() << "no error";
  } catch (const PackError& e) {
    EXPECT_EQ(std::string(e.what()), "Member \"huge.bin\" of \"" +
                                         (fs::current_path() / "in.tar").string() +
                                         "\" is too large for a MAF archive (2 GiB or more)");
  }
  // Just under 2 GiB alone is fine; with the directory, it is not.
  const std::string edge =
      TarHeader("edge.bin", (std::uint64_t{2} << 30) - 1) + std::string(1024, '\0');
  MemorySource edge_source(edge);
  EXPECT_THROW(PackFromArchive(folder / "t.MAF", edge_source, "in.tar"), PackError);
  EXPECT_EQ(ReadBytes(folder / "t.MAF"), "previous");
  EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"t.MAF"});
}

// Data that does not match its header, or bytes that are no archive, are
// refused with libarchive's reason and leave nothing.
TEST(PackFromArchiveTest, DamagedOrUnknownArchivesAreRefused) {
  TempFolder folder;
  const std::string cut = TarHeader("a.txt", 5000) + Padded("only a little");
  const std::string garbage = RandomBytes(5000, 11);
  for (const std::string* bytes : {&cut, &garbage}) {
    MemorySource source(*bytes);
    EXPECT_THROW(PackFromArchive(folder / "t.MAF", source, "in.tar"), ForeignArchiveError);
  }
  EXPECT_TRUE(Listing(folder.path()).empty());
  EXPECT_THROW(PackFromArchive(folder / "t.MAF", folder / "missing.zip"), OpenError);
}

}  // namespace
}  // namespace maf
