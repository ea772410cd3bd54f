// Conversion to ZIP, tar and 7z and back: names, bytes, limits, failures.
#include "maf/convert.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/reader.h"
#include "test_support.h"
#include "zip_bytes.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Listing;
using test::Member;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using test::ZipFile;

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

struct DamageCase {
  const char* file_name;
  ForeignFormat format;
};

class DamagedCompressionTest : public ::testing::TestWithParam<DamageCase> {};

// Compressed tar archives with bytes flipped in the middle of the
// compressed data are refused, naming the archive, and nothing is written:
// the member is incompressible, so gzip stores it and only the checksum at
// the end of the stream tells the damage.
TEST_P(DamagedCompressionTest, FlippedBytesAreRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  const std::string data = RandomBytes(3 << 20, 5);
  WriteBytes(folder / "t.MAF", BuildArchive({{"a.bin", "alpha"}, {"big.bin", data}}));
  const fs::path compressed = folder / GetParam().file_name;
  ConvertArchive(folder / "t.MAF", compressed, GetParam().format);
  PackFromArchive(folder / "whole.MAF", compressed);
  ASSERT_EQ(ReadBytes(folder / "whole.MAF"), BuildArchive({{"a.bin", "alpha"}, {"big.bin", data}}));

  std::string bytes = ReadBytes(compressed);
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] ^= 0x5a;
  WriteBytes(compressed, bytes);
  WriteBytes(folder / "out.MAF", "previous");
  try {
    PackFromArchive(folder / "out.MAF", compressed);
    FAIL() << "no error";
  } catch (const ForeignArchiveError& e) {
    const std::string start = "Archive \"" + compressed.string() + "\" cannot be read: ";
    EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start) << e.what();
    if (GetParam().format == ForeignFormat::kTarGz) {
      EXPECT_EQ(std::string(e.what()), start + "its gzip data is damaged: incorrect data check");
    }
  }
  EXPECT_EQ(ReadBytes(folder / "out.MAF"), "previous");
  EXPECT_EQ(Listing(folder.path()),
            (std::set<std::string>{"t.MAF", "whole.MAF", "out.MAF", GetParam().file_name}));
}

INSTANTIATE_TEST_SUITE_P(Filters, DamagedCompressionTest,
                         ::testing::Values(DamageCase{"in.tar.gz", ForeignFormat::kTarGz},
                                           DamageCase{"in.tar.xz", ForeignFormat::kTarXz},
                                           DamageCase{"in.tar.bz2", ForeignFormat::kTarBz2}),
                         [](const auto& info) {
                           return std::string(info.param.file_name).substr(7);
                         });

// gzip members that follow one another are one stream; one cut short, or
// bytes after the last one that begin no member, are told apart: the cut
// is damage, the trailing bytes are ignored as gzip ignores them.
TEST(PackFromArchiveTest, GzipMembersAndTheirEnd) {
  TempFolder folder;
  WriteBytes(folder / "t.MAF", BuildArchive({{"a.txt", "alpha"}}));
  ConvertArchive(folder / "t.MAF", folder / "one.tar.gz", ForeignFormat::kTarGz);
  const std::string gz = ReadBytes(folder / "one.tar.gz");
  const std::string expected = BuildArchive({{"a.txt", "alpha"}});

  WriteBytes(folder / "padded.tar.gz", gz + std::string(100, '\0'));
  PackFromArchive(folder / "padded.MAF", folder / "padded.tar.gz");
  EXPECT_EQ(ReadBytes(folder / "padded.MAF"), expected);

  // The tar archive ends in the first member; the second is still read to
  // its end, and a cut there is damage.
  WriteBytes(folder / "two.tar.gz", gz + gz);
  PackFromArchive(folder / "two.MAF", folder / "two.tar.gz");
  EXPECT_EQ(ReadBytes(folder / "two.MAF"), expected);

  WriteBytes(folder / "cut.tar.gz", gz + gz.substr(0, gz.size() - 4));
  try {
    PackFromArchive(folder / "cut.MAF", folder / "cut.tar.gz");
    FAIL() << "no error";
  } catch (const ForeignArchiveError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Archive \"" + (folder / "cut.tar.gz").string() +
                  "\" cannot be read: its gzip data is damaged: it ends before its last member "
                  "does");
  }
  EXPECT_FALSE(fs::exists(folder / "cut.MAF"));
}

// The entry names of the archive at `path`, read by libarchive.
std::vector<std::string> EntryNames(const fs::path& path) {
  archive* a = archive_read_new();
  archive_read_support_format_all(a);
  archive_read_support_filter_all(a);
  std::vector<std::string> names;
  if (archive_read_open_filename(a, path.c_str(), 1 << 16) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      names.emplace_back(archive_entry_pathname(entry));
    }
  }
  archive_read_free(a);
  return names;
}

// Stored names that other tools would take for paths out of their folder,
// and the entries they become, without and with full paths: what
// extraction writes on Windows (on POSIX systems a backslash or colon in a
// name stored from a POSIX path stays a character of a file name there).
struct HostileName {
  const char* stored;
  const char* plain;
  const char* full;
};

const HostileName kHostile[] = {
    {"/x\\..\\..\\evil1.txt", "x_.._.._evil1.txt", "x_.._.._evil1.txt"},
    {"/tmp/..\\..\\evil7", ".._.._evil7", "tmp/.._.._evil7"},
    {"/C:evil2.txt", "C_evil2.txt", "C_evil2.txt"},
    {"..\\..\\evil3.txt", "evil3.txt", "evil3.txt"},
    {"C:\\..\\..\\Windows\\evil4.dll", "evil4.dll", "Windows/evil4.dll"},
    {"\\\\server\\share\\evil5.txt", "evil5.txt", "evil5.txt"},
    {"/../../etc/evil6", "evil6", "etc/evil6"},
    {"C:evil8.txt", "evil8.txt", "evil8.txt"},
    {"/a/./b\\c:d", "b_c_d", "a/b_c_d"},
    {"/..\\", ".._", ".._"},
};

class ConvertedEntryNameTest : public ::testing::TestWithParam<FormatCase> {};

// Each entry is relative, "/" its only separator, with no ".." part and
// no drive or colon, in every format, with and without full paths.
TEST_P(ConvertedEntryNameTest, EntriesStayInsideTheirFolder) {
  TempFolder folder;
  std::vector<Member> members;
  for (const HostileName& name : kHostile) members.push_back({name.stored, name.plain});
  WriteBytes(folder / "t.MAF", BuildArchive(members));
  for (const bool full_paths : {false, true}) {
    SCOPED_TRACE(full_paths ? "full paths" : "plain names");
    const fs::path converted = folder / (std::to_string(full_paths) + GetParam().file_name);
    ConvertOptions options;
    options.naming.full_paths = full_paths;
    ConvertArchive(folder / "t.MAF", converted, GetParam().format, options);
    std::vector<std::string> expected;
    for (const HostileName& name : kHostile)
      expected.push_back(full_paths ? name.full : name.plain);
    const std::vector<std::string> names = EntryNames(converted);
    EXPECT_EQ(names, expected);
    for (const std::string& name : names) {
      EXPECT_NE(name.front(), '/') << name;
      EXPECT_EQ(name.find_first_of("\\:"), std::string::npos) << name;
      for (const auto& part : fs::path(name)) EXPECT_NE(part, "..") << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertedEntryNameTest,
                         ::testing::Values(FormatCase{"out.zip", ForeignFormat::kZip},
                                           FormatCase{"out.tar", ForeignFormat::kTar},
                                           FormatCase{"out.7z", ForeignFormat::kSevenZip}),
                         [](const auto& info) {
                           return std::string(info.param.file_name).substr(4);
                         });

// "Привет" in cp866, windows-1251 and UTF-8; "æå" in CP437 and
// windows-1252.
constexpr const char* kPrivet866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
constexpr const char* kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
constexpr const char* kPrivetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

struct ZipNameCase {
  const char* title;
  std::vector<ZipFile> files;
  unsigned zip_code_page;  // what unmarked names are read in
  unsigned code_page;      // what the MAF archive's names are stored in
  std::vector<std::string> stored;
};

const ZipNameCase kZipNames[] = {
    {"Cp437ByDefault", {{"\x91\x86.txt", "a"}}, 437, 1252, {"\xE6\xE5.txt"}},
    {"Cp437Folders", {{"dir/\x92\x8F.txt", "a"}}, 437, 1252, {"dir\\\xC6\xC5.txt"}},
    {"OemCodePageAsGiven",
     {{std::string(kPrivet866) + ".txt", "a"}},
     866,
     866,
     {std::string(kPrivet866) + ".txt"}},
    {"OemCodePageTo1251",
     {{std::string(kPrivet866) + ".txt", "a"}},
     866,
     1251,
     {std::string(kPrivet1251) + ".txt"}},
    // Marked names are UTF-8 whatever code page unmarked ones are read in.
    {"MarkedAndUnmarked",
     {{std::string(kPrivetUtf8) + ".txt", "a", true},
      {std::string(kPrivet866) + ".doc", "b"},
      {"plain.txt", "c"}},
     866,
     1251,
     {std::string(kPrivet1251) + ".txt", std::string(kPrivet1251) + ".doc", "plain.txt"}},
};

class ZipNameTest : public ::testing::TestWithParam<ZipNameCase> {};

// ZIP names not marked as UTF-8 are read in the code page given (the
// format's CP437 by default) and stored in the archive's.
TEST_P(ZipNameTest, UnmarkedNamesAreReadInTheirCodePage) {
  TempFolder folder;
  const std::string zip = test::BuildZip(GetParam().files);
  MemorySource source(zip);
  WriteOptions options;
  options.code_page = CodePage(GetParam().code_page);
  PackFromArchive(folder / "t.MAF", source, "in.zip", options, CodePage(GetParam().zip_code_page));
  std::vector<Member> expected;
  for (std::size_t i = 0; i < GetParam().files.size(); ++i) {
    expected.push_back({GetParam().stored[i], GetParam().files[i].data});
  }
  EXPECT_EQ(ReadBytes(folder / "t.MAF"), BuildArchive(expected));
}

INSTANTIATE_TEST_SUITE_P(Names, ZipNameTest, ::testing::ValuesIn(kZipNames),
                         [](const auto& info) { return std::string(info.param.title); });

// A name the archive's code page cannot hold is refused, naming the member
// and the code page, before anything is written; the default reads CP437.
TEST(PackFromArchiveTest, NamesTheCodePageCannotHoldAreRefused) {
  TempFolder folder;
  const ZipFile ok = {"ok.txt", "a"};
  // The unmarked "æ" read as CP437; a marked "日" (UTF-8).
  const struct {
    ZipFile file;
    std::string shown;
  } cases[] = {
      {{"\x91.txt", "b"}, "\xC3\xA6.txt"},
      {{"\xE6\x97\xA5.txt", "c", true}, "\xE6\x97\xA5.txt"},
  };
  for (const auto& c : cases) {
    const std::string zip = test::BuildZip({ok, c.file});
    MemorySource source(zip);
    WriteBytes(folder / "t.MAF", "previous");
    WriteOptions options;
    options.code_page = CodePage(1251);
    try {
      PackFromArchive(folder / "t.MAF", source, "in.zip", options);
      FAIL() << "no error for " << c.shown;
    } catch (const PackError& e) {
      EXPECT_EQ(std::string(e.what()), "Name of member \"" + c.shown + "\" of \"" +
                                           (fs::current_path() / "in.zip").string() +
                                           "\" has characters that windows-1251 cannot hold");
    }
    EXPECT_EQ(ReadBytes(folder / "t.MAF"), "previous");
    EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"t.MAF"});
  }
}

// The code page of unmarked names is guessed from them alone: marked
// names and other formats give it nothing to go on.
TEST(GuessForeignCodePageTest, FromUnmarkedZipNames) {
  if (!CanDetectCodePage()) GTEST_SKIP() << "no detector in this build";
  std::vector<ZipFile> files = {{"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt", "", true}};
  for (const std::u16string& name : {std::u16string(u"Отчёт о продажах за январь и февраль.txt"),
                                     std::u16string(u"Список сотрудников отдела кадров.doc"),
                                     std::u16string(u"Письмо директору о переносе сроков.txt"),
                                     std::u16string(u"Протокол совещания по бюджету.xls")}) {
    files.push_back({EncodeText(name, CodePage(866)), "x"});
  }
  const std::string zip = test::BuildZip(files);
  MemorySource zip_source(zip);
  const CodePageGuess guess = GuessForeignCodePage(zip_source, "in.zip");
  EXPECT_TRUE(guess.confident) << guess.detected;
  EXPECT_EQ(guess.code_page, CodePage(866)) << guess.detected;

  const std::string marked_zip = test::BuildZip({files[0]});
  MemorySource marked(marked_zip);
  EXPECT_FALSE(GuessForeignCodePage(marked, "in.zip").confident);
  const std::string tar = TarHeader(files[1].name, 1) + Padded("x") + std::string(1024, '\0');
  MemorySource tar_source(tar);
  EXPECT_FALSE(GuessForeignCodePage(tar_source, "in.tar").confident);
}

}  // namespace
}  // namespace maf
