// Extraction: where every member lands, whatever its stored name, and what
// failures and cancels leave behind.
#include "maf/extract.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/reader.h"
#include "maf/writer.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Le32;
using test::Member;
using test::ReadBytes;
using test::TempFolder;
using test::Tree;
using test::WriteBytes;

constexpr char kSentinel[] = "sentinel: must never change";

// What is in the destination folder before extraction.
enum class Existing { kFile, kFolder, kLinkToSentinel, kLinkToMissing, kLinkToOutsideFolder };

struct HostileCase {
  const char* label;
  std::vector<std::string> stored;    // member names as stored (code-page bytes)
  std::vector<std::string> expected;  // the names they land under, UTF-8
  std::vector<std::pair<std::string, Existing>> existing = {};
  // Where Windows differs: a backslash and a colon are no characters of a
  // name there.
  std::vector<std::string> expected_on_windows = {};
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using S = std::string;
using std::string_literals::operator""s;

const HostileCase kHostile[] = {
    {"Plain", {"plain.txt"}, {"plain.txt"}},
    // Names stored from POSIX paths split at slashes only.
    {"PosixColon", {"/home/u/backup 12:30.txt"}, {"backup 12:30.txt"}, {}, {"backup 12_30.txt"}},
    {"PosixBackslashes", {"/srv/..\\..\\evil"}, {"..\\..\\evil"}, {}, {".._.._evil"}},
    // Every kind of path is reduced to its last component.
    {"DotDot", {".."}, {"unnamed"}},
    {"Dot", {"."}, {"unnamed"}},
    {"Empty", {""}, {"unnamed"}},
    {"ParentSlash", {"../x"}, {"x"}},
    {"ParentBackslash", {"..\\x"}, {"x"}},
    {"DeepParent", {"../../../../../../../tmp/x"}, {"x"}},
    {"ParentToSentinel", {"../outside/sentinel.txt"}, {"sentinel.txt"}},
    {"ParentInside", {"a/../../b"}, {"b"}},
    {"AbsolutePosix", {"/etc/x"}, {"x"}},
    {"AbsolutePasswd", {"/etc/passwd"}, {"passwd"}},
    {"DriveBackslash", {"C:\\x"}, {"x"}},
    {"DriveRelative", {"C:x"}, {"x"}},
    {"DriveOnly", {"C:"}, {"unnamed"}},
    {"Unc", {"\\\\server\\share\\x"}, {"x"}},
    {"UncSlash", {"//server/share/x"}, {"x"}},
    {"DeviceNamespace", {"\\\\?\\C:\\x"}, {"x"}},
    {"AlternateStream", {"file.txt:stream"}, {"stream"}},
    {"TrailingSlash", {"dir/"}, {"unnamed"}},
    {"TrailingBackslash", {"dir\\"}, {"unnamed"}},
    {"OnlySeparators", {"\\/\\/"}, {"unnamed"}},
    {"MixedSeparators", {"a\\b/c:d.txt"}, {"d.txt"}},
    // Control bytes and characters that Windows refuses in names.
    {"Newline", {"a\nb.txt"}, {"a_b.txt"}},
    {"CarriageReturnAndTab", {"\r\t.txt"}, {"__.txt"}},
    {"NulByte", {"nul\0byte"s}, {"nul_byte"}},
    {"OnlyNul", {"\0"s}, {"_"}},
    {"Escape", {"\x1b[31mred"}, {"_[31mred"}},
    {"Delete", {"del\x7f"}, {"del_"}},
    {"WindowsForbidden", {"a<b>c|d?e*f\"g"}, {"a_b_c_d_e_f_g"}},
    {"UndefinedCodePageByte", {"a\x98z"}, {"a_z"}},
    // Names reserved on Windows.
    {"Con", {"CON"}, {"_CON"}},
    {"ConLowerCase", {"con"}, {"_con"}},
    {"NulTxt", {"nul.txt"}, {"_nul.txt"}},
    {"Com1", {"COM1"}, {"_COM1"}},
    {"Lpt9Log", {"LPT9.log"}, {"_LPT9.log"}},
    {"AuxTarGz", {"aux.tar.gz"}, {"_aux.tar.gz"}},
    {"PrnTrailingSpace", {"PRN "}, {"_PRN"}},
    {"ConTrailingDot", {"CON."}, {"_CON"}},
    {"ReservedInAPath", {"C:\\dir\\NUL"}, {"_NUL"}},
    {"Com10IsNotReserved", {"COM10"}, {"COM10"}},
    {"ConsoleIsNotReserved", {"CONSOLE.txt"}, {"CONSOLE.txt"}},
    // Trailing dots and blanks.
    {"TrailingDot", {"name."}, {"name"}},
    {"TrailingDotsAndSpaces", {"name . . "}, {"name"}},
    {"OnlyDots", {"..."}, {"unnamed"}},
    {"OnlySpaces", {"   "}, {"unnamed"}},
    {"LeadingDot", {".hidden"}, {".hidden"}},
    // Long names are cut to a length every file system takes.
    {"Name255", {S(255, 'a')}, {S(200, 'a')}},
    {"Name255KeepsItsExtension", {S(251, 'a') + ".txt"}, {S(196, 'a') + ".txt"}},
    {"Cyrillic255", {S(251, '\xE0') + ".txt"}, {Repeat("а", 98) + ".txt"}},
    {"CutEndsInADot", {S(199, 'x') + "." + S(55, 'y')}, {S(199, 'x')}},
    {"CutEndsInSpaces", {S(190, 'x') + S(20, ' ') + S(45, 'y')}, {S(190, 'x')}},
    {"CutLeavesAReservedName", {"CON" + S(200, ' ') + S(52, 'a')}, {"_CON"}},
    // Code page.
    {"Cyrillic", {"D:\\\xD4\xEE\xF2\xEE\\\xCE\xF2\xF7\xB8\xF2.txt"}, {"Отчёт.txt"}},
    // Names taken, by other members or by what is already there.
    {"Duplicates",
     {"dup.txt", "dup.txt", "C:\\other\\dup.txt"},
     {"dup.txt", "dup (2).txt", "dup (3).txt"}},
    {"DuplicateUnnamed", {"", "..", "/"}, {"unnamed", "unnamed (2)", "unnamed (3)"}},
    {"CollidesWithAFile", {"taken.txt"}, {"taken (2).txt"}, {{"taken.txt", Existing::kFile}}},
    {"CollidesTwice",
     {"taken.txt"},
     {"taken (3).txt"},
     {{"taken.txt", Existing::kFile}, {"taken (2).txt", Existing::kFile}}},
    {"CollidesWithAFolder", {"sub"}, {"sub (2)"}, {{"sub", Existing::kFolder}}},
    {"SymlinkToSentinel",
     {"C:\\link.txt"},
     {"link (2).txt"},
     {{"link.txt", Existing::kLinkToSentinel}}},
    {"DanglingSymlink",
     {"ghost.txt"},
     {"ghost (2).txt"},
     {{"ghost.txt", Existing::kLinkToMissing}}},
    {"SymlinkToOutsideFolder",
     {"out", "out/sentinel.txt"},
     {"out (2)", "sentinel.txt"},
     {{"out", Existing::kLinkToOutsideFolder}}},
};

class HostileNameTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(outside_);
    std::filesystem::create_directory(dest_);
    WriteBytes(outside_ / "sentinel.txt", kSentinel);
  }

  TempFolder root_;
  const std::filesystem::path outside_ = root_ / "outside";
  const std::filesystem::path dest_ = root_ / "dest";
};

TEST_P(HostileNameTest, LandsInsideUnderASafeName) {
  const HostileCase& c = GetParam();
#ifdef _WIN32
  const std::vector<std::string>& expected_names =
      c.expected_on_windows.empty() ? c.expected : c.expected_on_windows;
#else
  const std::vector<std::string>& expected_names = c.expected;
#endif
  ASSERT_EQ(c.stored.size(), expected_names.size());
  std::map<std::string, std::string> kept;  // existing regular files and their bytes
  for (const auto& [name, kind] : c.existing) {
    if (kind != Existing::kFile && kind != Existing::kFolder) {
      if (const std::string why = test::NoSymbolicLinks(root_.path()); !why.empty()) {
        GTEST_SKIP() << why;
      }
    }
    const std::filesystem::path path = dest_ / name;
    switch (kind) {
      case Existing::kFile:
        WriteBytes(path, "existing " + name);
        kept[name] = "existing " + name;
        break;
      case Existing::kFolder:
        std::filesystem::create_directory(path);
        break;
      case Existing::kLinkToSentinel:
        std::filesystem::create_symlink("../outside/sentinel.txt", path);
        break;
      case Existing::kLinkToMissing:
        std::filesystem::create_symlink("../outside/" + name, path);
        break;
      case Existing::kLinkToOutsideFolder:
        std::filesystem::create_directory_symlink("../outside", path);
        break;
    }
  }
  std::vector<Member> members;
  for (std::size_t i = 0; i < c.stored.size(); ++i) {
    members.push_back({c.stored[i], "member " + std::to_string(i) + " of " + c.label});
  }
  WriteBytes(root_ / "test.MAF", BuildArchive(members));
  std::set<std::string> tree = Tree(root_.path());

  std::vector<std::filesystem::path> written;
  const std::size_t count =
      ExtractArchive(root_ / "test.MAF", dest_, {},
                     [&](const std::filesystem::path& path) { written.push_back(path); });

  EXPECT_EQ(count, written.size());
  ASSERT_EQ(written.size(), expected_names.size());
  for (std::size_t i = 0; i < expected_names.size(); ++i) {
    const std::filesystem::path expected = dest_ / Utf8ToPath(expected_names[i]);
    EXPECT_EQ(written[i], expected);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(expected)))
        << expected_names[i];
    EXPECT_EQ(ReadBytes(expected), members[i].data);
    tree.insert("dest/" + expected_names[i]);
  }
  EXPECT_EQ(Tree(root_.path()), tree) << "something unexpected was created or removed";
  EXPECT_EQ(ReadBytes(outside_ / "sentinel.txt"), kSentinel);
  for (const auto& [name, bytes] : kept) EXPECT_EQ(ReadBytes(dest_ / name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.label); });

class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dest_); }

  // Extracts, collecting the files reported as complete even when it fails.
  std::vector<std::filesystem::path> Extract(const ProgressCallback& progress = {}) {
    written_.clear();
    const std::size_t count =
        ExtractArchive(archive_, dest_, progress,
                       [this](const std::filesystem::path& p) { written_.push_back(p); });
    EXPECT_EQ(count, written_.size());
    return written_;
  }

  TempFolder root_;
  const std::filesystem::path dest_ = root_ / "dest";
  const std::filesystem::path archive_ = root_ / "test.MAF";
  std::vector<std::filesystem::path> written_;
};

TEST_F(ExtractTest, WritesEveryMemberAndNeverOverwrites) {
  const std::vector<Member> members = {
      {"C:\\a.txt", "alpha"}, {"D:\\empty.bin", ""}, {"/b.dat", std::string(70000, 'b')}};
  WriteBytes(archive_, BuildArchive(members));
  const std::vector<std::filesystem::path> first = Extract();
  EXPECT_EQ(first, (std::vector<std::filesystem::path>{dest_ / "a.txt", dest_ / "empty.bin",
                                                       dest_ / "b.dat"}));
  EXPECT_EQ(written_, first);
  EXPECT_EQ(ReadBytes(dest_ / "a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(dest_ / "empty.bin"), "");
  EXPECT_EQ(ReadBytes(dest_ / "b.dat"), members[2].data);

  WriteBytes(dest_ / "a.txt", "changed by the user");
  const std::vector<std::filesystem::path> second = Extract();
  EXPECT_EQ(second, (std::vector<std::filesystem::path>{
                        dest_ / "a (2).txt", dest_ / "empty (2).bin", dest_ / "b (2).dat"}));
  EXPECT_EQ(ReadBytes(dest_ / "a.txt"), "changed by the user");
  EXPECT_EQ(ReadBytes(dest_ / "a (2).txt"), "alpha");
  EXPECT_EQ(test::Listing(dest_).size(), 6u);
}

// Chosen members are written in the order asked, the others not at all; a
// position that is not a member's is refused before anything is written.
TEST_F(ExtractTest, ExtractsChosenMembersOnly) {
  WriteBytes(archive_, BuildArchive({{"C:\\a.txt", "alpha"},
                                     {"C:\\b.txt", "beta"},
                                     {"C:\\c.txt", std::string(70000, 'c')}}));
  std::vector<std::filesystem::path> written;
  EXPECT_EQ(ExtractMembers(archive_, {2, 0}, dest_, {},
                           [&](const std::filesystem::path& path) { written.push_back(path); }),
            2u);
  EXPECT_EQ(written, (std::vector<std::filesystem::path>{dest_ / "c.txt", dest_ / "a.txt"}));
  EXPECT_EQ(ReadBytes(dest_ / "a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(dest_ / "c.txt"), std::string(70000, 'c'));
  EXPECT_EQ(test::Listing(dest_).size(), 2u);

  EXPECT_THROW(ExtractMembers(archive_, {1, 3}, dest_), std::out_of_range);
  EXPECT_EQ(test::Listing(dest_).size(), 2u);
}

// Names are read back from the archive as members come, not kept for the
// whole directory: members chosen far apart, backwards and in a scramble
// still get each its own name and bytes, and with them the whole archive.
TEST_F(ExtractTest, ChosenMembersInAnyOrderGetTheirOwnNames) {
  std::vector<Member> members;
  for (int i = 0; i < 700; ++i) {
    members.push_back(
        {"C:\\m" + std::to_string(i), std::string(static_cast<std::size_t>(i % 5), 'a' + i % 26)});
  }
  WriteBytes(archive_, BuildArchive(members));
  const std::vector<std::size_t> orders[] = {
      {699, 0, 350, 64, 63, 65, 128, 1},
      {699, 698, 697, 600, 500, 100, 2},
  };
  for (const std::vector<std::size_t>& order : orders) {
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    std::vector<std::filesystem::path> written;
    ExtractMembers(archive_, order, dest_, {},
                   [&](const std::filesystem::path& path) { written.push_back(path); });
    ASSERT_EQ(written.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      const Member& m = members[order[k]];
      EXPECT_EQ(written[k], dest_ / m.name.substr(3));
      EXPECT_EQ(ReadBytes(written[k]), m.data);
    }
  }
  std::filesystem::remove_all(dest_);
  std::filesystem::create_directory(dest_);
  Extract();
  ASSERT_EQ(written_.size(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(written_[i], dest_ / members[i].name.substr(3));
  }
}

// Many members of one name get numbered names in order, skipping numbers
// already taken; the numbers have no limit.
TEST_F(ExtractTest, ManyMembersOfOneNameAreNumbered) {
  std::vector<Member> members(3000, Member{"C:\\a", ""});
  members.insert(members.begin() + 1, Member{"C:\\b.txt", "b"});
  WriteBytes(archive_, BuildArchive(members));
  WriteBytes(dest_ / "a (3)", "the user's");
  const std::vector<std::filesystem::path> written = Extract();
  ASSERT_EQ(written.size(), 3001u);
  EXPECT_EQ(written[0], dest_ / "a");
  EXPECT_EQ(written[1], dest_ / "b.txt");
  EXPECT_EQ(written[2], dest_ / "a (2)");
  EXPECT_EQ(written[3], dest_ / "a (4)");
  EXPECT_EQ(written.back(), dest_ / "a (3001)");
  EXPECT_EQ(ReadBytes(dest_ / "a (3)"), "the user's");
  EXPECT_EQ(test::Listing(dest_).size(), 3002u);
}

// A member whose data lies beyond the end: the members before it are
// written, it and those after it are not, and no temporary file remains. A
// size that makes the data overlap the next member's is refused before
// anything is written.
TEST_F(ExtractTest, MemberBeyondTheEndIsDamaged) {
  struct Case {
    const char* label;
    std::function<void(std::string&)> damage;
    std::string why;  // UTF-8
    std::size_t complete;
  };
  const std::vector<Member> members = {
      {"C:\\first.txt", "first"},
      {"C:\\\xCE\xF2\xF7\xB8\xF2.txt", "second"},
      {"C:\\third.txt", "third"},
  };
  const std::size_t second = 4 + 280, third = 4 + 2 * 280;
  const std::string first_name = "member 1 \"C:\\\\first.txt\"";
  const std::string second_name = "member 2 \"C:\\\\Отчёт.txt\"";
  const std::string third_name = "member 3 \"C:\\\\third.txt\"";
  const Case cases[] = {
      {"CutByOneByte", [](std::string& b) { b.pop_back(); },
       third_name +
           ": its data (bytes 855 to 859) lies beyond the end of the file, which has 859 bytes",
       2},
      {"CutInTheFirstMember", [](std::string& b) { b.resize(4 + 3 * 280 + 2); },
       first_name +
           ": its data (bytes 844 to 848) lies beyond the end of the file, which has 846 bytes",
       0},
      {"OffsetPastTheEnd", [&](std::string& b) { b.replace(second + 260, 4, Le32(10000)); },
       second_name +
           ": its data (bytes 10000 to 10005) lies beyond the end of the file, which has 860 bytes",
       1},
      {"SizeTooLarge", [&](std::string& b) { b.replace(third + 256, 4, Le32(6)); },
       third_name +
           ": its data (bytes 855 to 860) lies beyond the end of the file, which has 860 bytes",
       2},
      {"SizeTooLargeForTheNextMember",
       [&](std::string& b) { b.replace(second + 256, 4, Le32(12)); },
       third_name + ": its data (bytes 855 to 859) overlaps that of " + second_name +
           " (bytes 849 to 860), a possible archive bomb; nothing was extracted",
       0},
      {"SizeNegative", [&](std::string& b) { b.replace(second + 256, 4, Le32(0xFFFFFFF0)); },
       second_name + ": its size is negative (-16)", 1},
      {"OffsetNegative", [&](std::string& b) { b.replace(second + 260, 4, Le32(0x80000000)); },
       second_name + ": its offset is negative (-2147483648)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    std::string bytes = BuildArchive(members);
    c.damage(bytes);
    WriteBytes(archive_, bytes);
    try {
      Extract();
      ADD_FAILURE() << "no error";
    } catch (const DamagedArchiveError& e) {
      EXPECT_EQ(e.what(), "Archive \"" + archive_.string() + "\" is damaged: " + c.why);
      EXPECT_EQ(e.path(), archive_);
    }
    const std::string names[] = {"first.txt", "Отчёт.txt", "third.txt"};
    std::set<std::string> expected;
    for (std::size_t i = 0; i < c.complete; ++i) {
      expected.insert(names[i]);
      EXPECT_EQ(written_.at(i), dest_ / Utf8ToPath(names[i]));
      EXPECT_EQ(ReadBytes(dest_ / Utf8ToPath(names[i])), members[i].data);
    }
    EXPECT_EQ(written_.size(), c.complete);
    EXPECT_EQ(test::Listing(dest_), expected);
  }
}

// Small members are made ahead of their naming; in a long run of them, a
// cancel at a member's report, or damage to its record, still
// leaves exactly the members before it, named in order, and nothing of
// the members made ahead after it.
TEST_F(ExtractTest, LongRunOfSmallMembersStopsAtTheMemberInHand) {
  constexpr std::size_t kMembers = 400, kStop = 151;
  std::vector<Member> members;
  for (std::size_t i = 0; i < kMembers; ++i) {
    // Every third member shares a name with the one before it, and every
    // 37th is larger than a small member, so that the run is broken.
    const std::string name = "C:\\m" + std::to_string(i % 3 == 2 ? i - 1 : i);
    const std::size_t size = i % 37 == 36 ? 70000 : i % 5;
    members.push_back({name, std::string(size, static_cast<char>('a' + i % 26))});
  }
  // Where each member lands when extraction goes through.
  std::vector<std::string> landed;
  for (std::size_t i = 0; i < kMembers; ++i) {
    landed.push_back(i % 3 == 2 ? "m" + std::to_string(i - 1) + " (2)" : "m" + std::to_string(i));
  }
  std::uint64_t before_stop = 0;
  for (std::size_t i = 0; i < kStop; ++i) before_stop += members[i].data.size();
  const std::string stop_name = landed[kStop].substr(0, landed[kStop].find(' '));

  struct Case {
    const char* label;
    bool damaged;  // or cancelled at its report
  };
  const Case cases[] = {{"CancelAtItsReport", false}, {"ItsDataBeyondTheEnd", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    std::string bytes = BuildArchive(members);
    if (c.damaged) bytes.replace(4 + kStop * 280 + 260, 4, Le32(0x7FFFFFF0));
    std::vector<std::filesystem::path> written;
    std::vector<std::size_t> held_indices(kMembers);
    for (std::size_t i = 0; i < kMembers; ++i) held_indices[i] = i;
    WriteBytes(archive_, bytes);
    std::uint64_t last_done = 0;
    ExtractOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t, std::string_view name) {
      EXPECT_GE(done, last_done) << "reports go backwards at " << name;
      last_done = done;
      return c.damaged || name != stop_name || done != before_stop + members[kStop].data.size();
    };
    options.written = [&](const std::filesystem::path& path) { written.push_back(path); };
    // The damaged record is read whole, as a window holds a damaged
    // archive's records, so that the member fails in its turn.
    FileSource source(archive_);
    std::vector<TFileNfo> entries = ReadDirectory(source, archive_);
    if (c.damaged) {
      EXPECT_THROW(ExtractEntries(source, entries, held_indices, dest_, options),
                   DamagedArchiveError);
    } else {
      EXPECT_THROW(ExtractEntries(source, entries, held_indices, dest_, options), Cancelled);
    }
    ASSERT_EQ(written.size(), kStop);
    for (std::size_t i = 0; i < kStop; ++i) {
      EXPECT_EQ(written[i], dest_ / landed[i]);
      EXPECT_EQ(ReadBytes(written[i]), members[i].data) << landed[i];
    }
    EXPECT_EQ(test::Listing(dest_).size(), kStop);
  }
  // Through to the end, every member in its place.
  std::filesystem::remove_all(dest_);
  std::filesystem::create_directory(dest_);
  WriteBytes(archive_, BuildArchive(members));
  Extract();
  ASSERT_EQ(written_.size(), kMembers);
  for (std::size_t i = 0; i < kMembers; ++i) {
    EXPECT_EQ(written_[i], dest_ / landed[i]);
    EXPECT_EQ(ReadBytes(written_[i]), members[i].data) << landed[i];
  }
}

// Members whose data overlaps another member's or the directory make an
// archive that extracts to far more than its size: it is refused before
// anything is written, whichever members are chosen. Members of size 0
// share offsets in every archive the writer writes and are no overlap.
TEST_F(ExtractTest, OverlappingMembersAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string why;  // empty: extracted
  };
  const std::string bomb_tail = ", a possible archive bomb; nothing was extracted";
  const Case cases[] = {
      {"ThreeMembersOnTheSameData",
       Le32(3) + test::Record("a.txt", 1000, 844) + test::Record("b.txt", 1000, 844) +
           test::Record("c.txt", 1000, 844) + std::string(1000, 'x'),
       "member 2 \"b.txt\": its data (bytes 844 to 1843) overlaps that of member 1 \"a.txt\" "
       "(bytes 844 to 1843)" +
           bomb_tail},
      {"DataInTheDirectory",
       Le32(2) + test::Record("a.txt", 5, 564) + test::Record("dir.bin", 564, 0) + "aaaaa",
       "member 2 \"dir.bin\": its data (bytes 0 to 563) lies inside the count and directory (bytes "
       "0 to 563)" +
           bomb_tail},
      {"EmptyMembersShareAnOffset",
       BuildArchive({{"e1", ""}, {"e2", ""}, {"data.txt", "data"}, {"e3", ""}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    WriteBytes(archive_, c.bytes);
    for (const bool chosen : {false, true}) {
      try {
        if (chosen) {
          ExtractMembers(archive_, {0}, dest_);
        } else {
          Extract();
        }
        EXPECT_EQ(c.why, "") << "extracted";
      } catch (const DamagedArchiveError& e) {
        EXPECT_EQ(e.what(), "Archive \"" + archive_.string() + "\" is damaged: " + c.why);
      }
    }
    if (c.why.empty()) {
      EXPECT_EQ(test::Listing(dest_),
                (std::set<std::string>{"e1", "e2", "data.txt", "e3", "e1 (2)"}));
      EXPECT_EQ(ReadBytes(dest_ / "data.txt"), "data");
    } else {
      EXPECT_TRUE(test::Listing(dest_).empty());
    }
  }
}

TEST_F(ExtractTest, CancelLeavesOnlyCompleteFiles) {
  // The second member is large enough to be copied in several steps; the
  // archive is sparse, so it costs no disk.
  constexpr std::uint32_t kBig = 40u << 20;
  std::string head = Le32(3) + test::Record("small.txt", 5, 844) +
                     test::Record("big.bin", kBig, 849) + test::Record("after.txt", 5, 849 + kBig) +
                     "small";
  WriteBytes(archive_, head);
  std::filesystem::resize_file(archive_, 849 + kBig);
  {
    std::ofstream out(archive_, std::ios::binary | std::ios::app);
    out << "after";
  }

  struct Stop {
    const char* label;
    std::function<bool(std::uint64_t done, std::string_view name)> stop;
  };
  const Stop stops[] = {
      {"BeforeTheSecond", [](std::uint64_t, std::string_view name) { return name == "big.bin"; }},
      {"InsideTheSecond",
       [](std::uint64_t done, std::string_view name) { return name == "big.bin" && done > 5; }},
      {"AfterTheSecond",
       [&](std::uint64_t done, std::string_view name) {
         return name == "big.bin" && done == 5 + kBig;
       }},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.label);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    std::uint64_t stopped_at = 0;
    EXPECT_THROW(Extract([&](std::uint64_t done, std::uint64_t total, std::string_view name) {
                   EXPECT_EQ(total, 10u + kBig);
                   if (!s.stop(done, name)) return true;
                   stopped_at = done;
                   return false;
                 }),
                 Cancelled);
    EXPECT_GE(stopped_at, 5u);
    EXPECT_EQ(written_, (std::vector<std::filesystem::path>{dest_ / "small.txt"}));
    EXPECT_EQ(test::Listing(dest_), (std::set<std::string>{"small.txt"}));
    EXPECT_EQ(ReadBytes(dest_ / "small.txt"), "small");
  }
}

// Small members (an empty one among them) have one report each, once
// written and before named: a cancel there leaves nothing of the member
// and all of those before it; an existing file of that name stays as it
// was.
TEST_F(ExtractTest, CancelOfASmallMemberLeavesNothingOfIt) {
  WriteBytes(archive_, BuildArchive({{"a.txt", "alpha"},
                                     {"b.txt", "bravo"},
                                     {"e.txt", ""},
                                     {"c.txt", std::string(60000, 'c')}}));
  const std::map<std::string, std::string> kData = {
      {"a.txt", "alpha"}, {"b.txt", "bravo"}, {"e.txt", ""}};
  struct Stop {
    const char* label;
    std::string_view name;
    std::uint64_t done;  // bytes over all members at the report that cancels
    std::set<std::string> left;
  };
  const Stop stops[] = {
      {"ReportOfB", "b.txt", 10, {"a.txt", "c.txt"}},
      {"ReportOfTheEmpty", "e.txt", 10, {"a.txt", "b.txt", "c.txt"}},
      {"ReportOfTheNumbered", "c.txt", 60010, {"a.txt", "b.txt", "e.txt", "c.txt"}},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.label);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    WriteBytes(dest_ / "c.txt", "kept");
    bool stopped = false;
    EXPECT_THROW(Extract([&](std::uint64_t done, std::uint64_t, std::string_view name) {
                   if (name != s.name || done != s.done) return true;
                   stopped = true;
                   return false;
                 }),
                 Cancelled);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(test::Listing(dest_), s.left);
    EXPECT_EQ(ReadBytes(dest_ / "c.txt"), "kept");
    for (const std::string& name : s.left) {
      if (name != "c.txt") {
        EXPECT_EQ(ReadBytes(dest_ / name), kData.at(name)) << name;
      }
    }
  }
  std::filesystem::remove_all(dest_);
  std::filesystem::create_directory(dest_);
  WriteBytes(dest_ / "c.txt", "kept");
  Extract();
  EXPECT_EQ(test::Listing(dest_),
            (std::set<std::string>{"a.txt", "b.txt", "e.txt", "c.txt", "c (2).txt"}));
  EXPECT_EQ(ReadBytes(dest_ / "c.txt"), "kept");
  EXPECT_EQ(ReadBytes(dest_ / "c (2).txt"), std::string(60000, 'c'));
}

// Bytes of `path` at `offset`.
std::string BytesAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string out(n, '\0');
  in.read(out.data(), static_cast<std::streamsize>(n));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// A member larger than one copy step is packed and extracted in several
// steps, with a report between them; every byte lands where it belongs.
TEST_F(ExtractTest, LargeMemberRoundTripsInSteps) {
  constexpr std::uint64_t kStep = std::uint64_t{32} << 20;
  constexpr std::uint64_t kSize = kStep + kStep / 4;
  const std::filesystem::path source = root_ / "large.bin";
  WriteBytes(source, "");
  std::filesystem::resize_file(source, kSize);
  const std::pair<std::uint64_t, std::string> marks[] = {
      {0, "head"}, {kStep - 3, "<|>step"}, {kSize - 4, "tail"}};
  {
    std::fstream out(source, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, text] : marks) {
      out.seekp(static_cast<std::streamoff>(offset));
      out << text;
    }
  }
  const std::filesystem::path small = root_ / "small.txt";
  WriteBytes(small, "small");

  std::vector<std::uint64_t> packed;
  WriteArchive(archive_, {small, source},
               [&](std::uint64_t done, std::uint64_t total, std::string_view) {
                 EXPECT_EQ(total, 5 + kSize);
                 packed.push_back(done);
                 return true;
               });
  EXPECT_EQ(packed, (std::vector<std::uint64_t>{0, 5, 5 + kStep, 5 + kSize}));
  const std::uint64_t data = 4 + 2 * 280 + 5;
  EXPECT_EQ(std::filesystem::file_size(archive_), data + kSize);
  for (const auto& [offset, text] : marks) {
    EXPECT_EQ(BytesAt(archive_, data + offset, text.size()), text) << offset;
  }

  std::vector<std::uint64_t> extracted;
  Extract([&](std::uint64_t done, std::uint64_t total, std::string_view) {
    EXPECT_EQ(total, 5 + kSize);
    extracted.push_back(done);
    return true;
  });
  EXPECT_EQ(extracted, (std::vector<std::uint64_t>{5, 5, 5 + kStep, 5 + kSize}));
  const std::filesystem::path out = dest_ / "large.bin";
  EXPECT_EQ(std::filesystem::file_size(out), kSize);
  for (const auto& [offset, text] : marks) {
    EXPECT_EQ(BytesAt(out, offset, text.size()), text) << offset;
  }
  EXPECT_EQ(BytesAt(out, kStep + 1000, 8), std::string(8, '\0'));
}

// A large member is copied by the kernel when its data and the output
// line up within a page, through a buffer when they do not; both give the
// same bytes.
TEST_F(ExtractTest, LargeMemberAlignedOrNotWithThePage) {
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  for (const std::uint32_t offset : {284u, 4096u, 4096u * 3 + 1}) {
    SCOPED_TRACE(offset);
    std::string bytes =
        Le32(1) + test::Record("big.bin", static_cast<std::uint32_t>(data.size()), offset);
    bytes.resize(offset, 'x');
    WriteBytes(archive_, bytes + data);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    Extract();
    EXPECT_TRUE(ReadBytes(dest_ / "big.bin") == data);
  }
}

TEST_F(ExtractTest, FailuresBeforeAnyMember) {
  WriteBytes(archive_, BuildArchive({{"a.txt", "a"}}));
  WriteBytes(root_ / "file", "not a folder");
  struct Case {
    std::filesystem::path archive, destination;
    std::string message;
  };
  const auto quoted = [](const std::filesystem::path& p) { return "\"" + p.string() + "\""; };
  const Case cases[] = {
      {archive_, root_ / "missing",
       "Cannot create file " + quoted(root_ / "missing") + ". " + test::NoSuchPathText()},
      {archive_, root_ / "file",
       "Cannot create file " + quoted(root_ / "file") + ". " + test::NotAFolderText()},
      {root_ / "missing.MAF", dest_,
       "Cannot open file " + quoted(root_ / "missing.MAF") + ". " + test::NoSuchFileText()},
  };
  const std::set<std::string> before = Tree(root_.path());
  for (const Case& c : cases) {
    try {
      ExtractArchive(c.archive, c.destination);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(Tree(root_.path()), before);
  }
}

// A failed write (the file-size limit stands in for a full disk) names the
// file being written and leaves no part of it.
TEST_F(ExtractTest, FailedWriteLeavesNoPartialFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file-size limit (RLIMIT_FSIZE) to fail a write "
                  "as a full disk does";
#else
  WriteBytes(archive_, BuildArchive({{"C:\\small.txt", "small"},
                                     {"C:\\big.bin", std::string(256 * 1024, 'b')}}));
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string message;
  try {
    Extract();
  } catch (const WriteError& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(message, "Cannot write file \"" + (dest_ / "big.bin").string() + "\". File too large");
  EXPECT_EQ(test::Listing(dest_), (std::set<std::string>{"small.txt"}));
#endif
}

TEST_F(ExtractTest, UniqueFolderIsNumbered) {
  EXPECT_EQ(CreateUniqueFolder(root_.path(), "out"), root_ / "out");
  EXPECT_EQ(CreateUniqueFolder(root_.path(), "out"), root_ / "out (2)");
  WriteBytes(root_ / "out (3)", "a file");
  EXPECT_EQ(CreateUniqueFolder(root_.path(), "out"), root_ / "out (4)");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "out (4)"));
  EXPECT_EQ(ReadBytes(root_ / "out (3)"), "a file");
}

TEST_F(ExtractTest, FolderThatCannotBeCreatedIsNamedAsFolder) {
  const std::filesystem::path missing = root_ / "missing";
  try {
    CreateUniqueFolder(missing, "out");
    FAIL() << "no error";
  } catch (const CreateFolderError& error) {
    EXPECT_EQ(error.what(), "Cannot create folder \"" + (missing / "out").string() + "\". " +
                                test::NoSuchPathText());
  }
}

}  // namespace
}  // namespace maf
