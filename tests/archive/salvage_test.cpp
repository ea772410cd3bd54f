// Salvage: which members of a damaged archive come back, why the others do
// not, and what extraction of the recoverable ones writes.
#include "maf/salvage.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "maf/browse.h"
#include "maf/errors.h"
#include "maf/extraction_paths.h"
#include "maf/numbered_names.h"
#include "maf/survey.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Le32;
using test::Member;
using test::ReadBytes;
using test::Record;
using test::TempFolder;
using test::WriteBytes;

// A member as the records of a hand-made archive place it.
struct Placed {
  std::string name;
  std::int64_t size;
  std::int64_t offset;
};

// An archive of the count `count`, the records of `members` and then `data`.
std::string Archive(std::int64_t count, const std::vector<Placed>& members,
                    const std::string& data) {
  std::string out = Le32(static_cast<std::uint32_t>(count));
  for (const Placed& m : members) {
    out += Record(m.name, static_cast<std::uint32_t>(m.size), static_cast<std::uint32_t>(m.offset));
  }
  return out + data;
}

std::vector<std::size_t> Recoverable(const SalvageSurvey& survey) {
  std::vector<std::size_t> positions;
  for (const SalvageMember& m : survey.members) {
    if (m.recoverable()) positions.push_back(m.position);
  }
  return positions;
}

SalvageSurvey Survey(const std::string& bytes) {
  MemorySource source(bytes);
  return SurveyArchive(source, "test.MAF");
}

// The members of a sound archive, chosen so that cuts fall inside records,
// inside data, between members and on members of size 0.
const std::vector<Member> kMembers = {
    {"C:\\a.txt", "alpha"},          {"C:\\empty", ""}, {"C:\\dir\\b.bin", std::string(300, 'b')},
    {"D:\\a.txt", "a second a.txt"}, {"x", "y"},        {"C:\\last-empty", ""},
};

// However the archive is cut, what comes back is exactly the members whose
// records are whole and whose data ends at or before the cut, with their
// bytes, under the names extraction gives them. The survey is checked at
// every length, extraction around every length where the outcome changes
// (each record's end and each member's end, and a byte either side).
TEST(SalvageTest, CutAtEveryLength) {
  const std::string whole = BuildArchive(kMembers);
  std::set<std::size_t> turns;
  std::size_t end = DataStart(kMembers.size());
  for (std::size_t i = 0; i <= kMembers.size(); ++i) {
    for (const std::size_t at : {static_cast<std::size_t>(DataStart(i)), end})
      turns.insert({at - 1, at, at + 1});
    if (i < kMembers.size()) end += kMembers[i].data.size();
  }
  TempFolder folder;
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string bytes = whole.substr(0, cut);
    std::vector<std::size_t> expected;
    std::uint64_t offset = DataStart(kMembers.size());
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      if (offset + kMembers[i].data.size() <= cut) expected.push_back(i);
      offset += kMembers[i].data.size();
    }
    const SalvageSurvey survey = Survey(bytes);
    ASSERT_EQ(Recoverable(survey), expected);
    EXPECT_EQ(survey.recoverable_count() + survey.lost_count(), cut < 4 ? 0 : kMembers.size());
    EXPECT_EQ(survey.LossMessages().empty(), cut == whole.size());
    if (turns.count(cut) == 0) continue;

    // Extraction writes exactly those members.
    const std::filesystem::path archive = folder / "cut.MAF";
    const std::filesystem::path out = folder / "out";
    WriteBytes(archive, bytes);
    std::filesystem::create_directories(out);
    std::vector<std::filesystem::path> written;
    EXPECT_EQ(ExtractRecoverable(archive, survey, out, {},
                                 [&](const std::filesystem::path& p) { written.push_back(p); }),
              expected.size());
    ASSERT_EQ(written.size(), expected.size());
    std::vector<TFileNfo> records;
    for (const std::size_t i : expected) records.push_back({kMembers[i].name, 0, 0});
    const std::vector<std::string> names = ExtractionPaths(records);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(written[k], out / names[k]);
      EXPECT_EQ(ReadBytes(written[k]), kMembers[expected[k]].data);
    }
    EXPECT_EQ(test::Listing(out).size(), expected.size());
    for (const std::filesystem::path& path : written) std::filesystem::remove(path);
  }
}

// What is lost is said: the cut record, the records beyond the end, and the
// data beyond the end, in directory order.
TEST(SalvageTest, CutArchiveNamesEachLoss) {
  const std::string whole = BuildArchive(kMembers);
  struct Case {
    std::size_t cut;
    std::vector<std::string> messages;
  };
  const std::size_t data = DataStart(kMembers.size());  // 1684
  const Case cases[] = {
      {0, {"it is shorter than 4 bytes"}},
      {3, {"it is shorter than 4 bytes"}},
      {4,
       {"its directory of 6 members needs 1684 bytes, but the file has 4",
        "members 1 to 6: their directory records lie beyond the end of the file"}},
      {4 + 280 * 4 + 100,
       {"its directory of 6 members needs 1684 bytes, but the file has 1224",
        "member 1 \"C:\\\\a.txt\": its data (bytes 1684 to 1688) lies beyond the end of the file, "
        "which has 1224 bytes",
        "member 2 \"C:\\\\empty\": its data (0 bytes at byte 1689) lies beyond the end of the "
        "file, which has 1224 bytes",
        "member 3 \"C:\\\\dir\\\\b.bin\": its data (bytes 1689 to 1988) lies beyond the end of the "
        "file, which has 1224 bytes",
        "member 4 \"D:\\\\a.txt\": its data (bytes 1989 to 2002) lies beyond the end of the file, "
        "which has 1224 bytes",
        "member 5: its directory record is cut short by the end of the file",
        "member 6: its directory record lies beyond the end of the file"}},
      {4 + 280 * 6 - 1,
       {"its directory of 6 members needs 1684 bytes, but the file has 1683",
        "member 1 \"C:\\\\a.txt\": its data (bytes 1684 to 1688) lies beyond the end of the file, "
        "which has 1683 bytes",
        "member 2 \"C:\\\\empty\": its data (0 bytes at byte 1689) lies beyond the end of the "
        "file, which has 1683 bytes",
        "member 3 \"C:\\\\dir\\\\b.bin\": its data (bytes 1689 to 1988) lies beyond the end of the "
        "file, which has 1683 bytes",
        "member 4 \"D:\\\\a.txt\": its data (bytes 1989 to 2002) lies beyond the end of the file, "
        "which has 1683 bytes",
        "member 5 \"x\": its data (bytes 2003 to 2003) lies beyond the end of the file, which has "
        "1683 bytes",
        "member 6: its directory record is cut short by the end of the file"}},
      {data + 5 + 10,
       {"member 3 \"C:\\\\dir\\\\b.bin\": its data (bytes 1689 to 1988) lies beyond the end of the "
        "file, which has 1699 bytes",
        "member 4 \"D:\\\\a.txt\": its data (bytes 1989 to 2002) lies beyond the end of the file, "
        "which has 1699 bytes",
        "member 5 \"x\": its data (bytes 2003 to 2003) lies beyond the end of the file, which has "
        "1699 bytes",
        "member 6 \"C:\\\\last-empty\": its data (0 bytes at byte 2004) lies beyond the end of the "
        "file, which has 1699 bytes"}},
      {whole.size() - 1,
       {"member 5 \"x\": its data (bytes 2003 to 2003) lies beyond the end of the file, which has "
        "2003 bytes",
        "member 6 \"C:\\\\last-empty\": its data (0 bytes at byte 2004) lies beyond the end of the "
        "file, which has 2003 bytes"}},
      {whole.size(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cut at " + std::to_string(c.cut));
    const SalvageSurvey survey = Survey(whole.substr(0, c.cut));
    EXPECT_EQ(survey.LossMessages(), c.messages);
  }
}

struct DamageCase {
  const char* label;
  std::string bytes;
  std::vector<std::size_t> recoverable;
  // Lost members' positions and reasons; faults of the archive as a whole.
  std::map<std::size_t, std::string> lost;
  std::vector<std::string> faults = {};
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class SalvageDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SalvageDamageTest, KeepsEveryMemberThatIsWholeAndAlone) {
  const DamageCase& c = GetParam();
  const SalvageSurvey survey = Survey(c.bytes);
  EXPECT_EQ(Recoverable(survey), c.recoverable);
  std::map<std::size_t, std::string> lost;
  for (const SalvageMember& m : survey.members) {
    if (!m.recoverable()) lost[m.position] = m.lost;
  }
  EXPECT_EQ(lost, c.lost);
  EXPECT_EQ(survey.faults, c.faults);
}

// The windows read an archive as far as it goes: FileTable gets the whole
// records, and each member is judged as the survey judges it.
TEST_P(SalvageDamageTest, ReadAsFarAsItGoesJudgesAsTheSurvey) {
  const DamageCase& c = GetParam();
  TempFolder folder;
  const std::filesystem::path archive = folder.path() / "damaged.MAF";
  WriteBytes(archive, c.bytes);
  const SalvageSurvey survey = Survey(c.bytes);
  const ArchiveDamage damage = ReadArchiveAsFarAsItGoes(archive);
  ASSERT_EQ(FileTable.size(), survey.members.size());
  EXPECT_EQ(FileCount, static_cast<std::int32_t>(survey.members.size()));
  std::map<std::size_t, std::string> lost;
  for (std::size_t i = 0; i < FileTable.size(); ++i) {
    EXPECT_EQ(FileTable[i], survey.members[i].record);
    if (!damage.recoverable(i)) lost[i] = damage.lost[i];
  }
  EXPECT_EQ(lost, c.lost);
  EXPECT_EQ(damage.messages, survey.LossMessages());
  EXPECT_EQ(damage.sound(), c.lost.empty() && c.faults.empty());
}

// Data starts at 4 + 280 * 3 = 844 for three records, 1124 for four.
const std::string kData = "aaaaabbbbbcccccddddd";

INSTANTIATE_TEST_SUITE_P(
    DamagedRecords, SalvageDamageTest,
    ::testing::Values(
        DamageCase{"Sound",
                   Archive(3, {{"a", 5, 844}, {"b", 5, 849}, {"c", 10, 854}}, kData),
                   {0, 1, 2},
                   {}},
        DamageCase{"NegativeSize",
                   Archive(3, {{"a", 5, 844}, {"b", -5, 849}, {"c", 10, 854}}, kData),
                   {0, 2},
                   {{1, "its size is negative (-5)"}}},
        DamageCase{"NegativeOffset",
                   Archive(3, {{"a", 5, 844}, {"b", 5, -849}, {"c", 10, 854}}, kData),
                   {0, 2},
                   {{1, "its offset is negative (-849)"}}},
        // A size garbled into a huge one loses that member only: it claims
        // no bytes of the members after it.
        DamageCase{"SizeGarbledHuge",
                   Archive(3, {{"a", 0x7FFFFFF0, 844}, {"b", 5, 849}, {"c", 10, 854}}, kData),
                   {1, 2},
                   {{0,
                     "its data (bytes 844 to 2147484475) lies beyond the end of the file, which "
                     "has 864 bytes"}}},
        DamageCase{"OffsetGarbledHuge",
                   Archive(3, {{"a", 5, 844}, {"b", 5, 0x41414141}, {"c", 10, 854}}, kData),
                   {0, 2},
                   {{1,
                     "its data (bytes 1094795585 to 1094795589) lies beyond the end of the file, "
                     "which has 864 bytes"}}},
        DamageCase{"DataInsideTheDirectory",
                   Archive(3, {{"a", 5, 844}, {"b", 5, 300}, {"c", 10, 854}}, kData),
                   {0, 2},
                   {{1,
                     "its data (bytes 300 to 304) lies inside the count and directory (bytes "
                     "0 to 843)"}}},
        DamageCase{"DataStraddlesTheDirectoryEnd",
                   Archive(3, {{"a", 5, 840}, {"b", 5, 849}, {"c", 10, 854}}, kData),
                   {1, 2},
                   {{0,
                     "its data (bytes 840 to 844) lies inside the count and directory (bytes "
                     "0 to 843)"}}},
        // An empty member holds no bytes, so it overlaps nothing, wherever
        // it points inside the file; past the end it is lost.
        DamageCase{"EmptyMembers",
                   Archive(4, {{"a", 0, 0}, {"b", 0, 1130}, {"c", 0, 1144}, {"d", 0, 1145}}, kData),
                   {0, 1, 2},
                   {{3,
                     "its data (0 bytes at byte 1145) lies beyond the end of the file, which has "
                     "1144 bytes"}}},
        DamageCase{"NegativeCount",
                   Le32(static_cast<std::uint32_t>(-2)) + kData,
                   {},
                   {},
                   {"its member count -2 is negative"}},
        DamageCase{"ShorterThanACount", "\x01\x00", {}, {}, {"it is shorter than 4 bytes"}},
        // A count larger than the file can hold: the whole records are
        // used; data that would lie where the directory should go is lost.
        DamageCase{"CountTooLarge",
                   Archive(1000, {{"a", 0, 0}, {"b", 5, 849}, {"c", 10, 854}}, kData),
                   {0},
                   {{1,
                     "its data (bytes 849 to 853) lies inside the count and directory (bytes "
                     "0 to 280003)"},
                    {2,
                     "its data (bytes 854 to 863) lies inside the count and directory (bytes "
                     "0 to 280003)"}},
                   {"its directory of 1000 members needs 280004 bytes, but the file has 864"}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    OverlappingMembers, SalvageDamageTest,
    ::testing::Values(
        DamageCase{"SameData",
                   Archive(3, {{"a", 5, 844}, {"b", 5, 844}, {"c", 10, 849}}, kData),
                   {2},
                   {{0,
                     "its data (bytes 844 to 848) overlaps that of member 2 \"b\" (bytes 844 "
                     "to 848)"},
                    {1,
                     "its data (bytes 844 to 848) overlaps that of member 1 \"a\" (bytes 844 "
                     "to 848)"}}},
        DamageCase{"OneInsideAnother",
                   Archive(3, {{"a", 15, 844}, {"b", 2, 850}, {"c", 5, 859}}, kData),
                   {2},
                   {{0,
                     "its data (bytes 844 to 858) overlaps that of member 2 \"b\" (bytes 850 "
                     "to 851)"},
                    {1,
                     "its data (bytes 850 to 851) overlaps that of member 1 \"a\" (bytes 844 "
                     "to 858)"}}},
        // Each overlaps the next only; all three are lost, the fourth stays.
        DamageCase{
            "Chain",
            Archive(4, {{"a", 6, 1124}, {"b", 6, 1129}, {"c", 6, 1134}, {"d", 3, 1141}}, kData),
            {3},
            {{0,
              "its data (bytes 1124 to 1129) overlaps that of member 2 \"b\" (bytes "
              "1129 to 1134)"},
             {1,
              "its data (bytes 1129 to 1134) overlaps that of member 1 \"a\" (bytes "
              "1124 to 1129)"},
             {2,
              "its data (bytes 1134 to 1139) overlaps that of member 2 \"b\" (bytes "
              "1129 to 1134)"}}},
        // Members that only touch do not overlap.
        DamageCase{"Adjacent",
                   Archive(3, {{"c", 10, 854}, {"a", 5, 844}, {"b", 5, 849}}, kData),
                   {0, 1, 2},
                   {}},
        DamageCase{"EmptyMemberInsideAnother",
                   Archive(3, {{"a", 20, 844}, {"b", 0, 850}, {"c", 0, 864}}, kData),
                   {0, 1, 2},
                   {}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

// A member is recoverable exactly when its data lies inside the file after
// the directory and no other such member's data shares a byte with it:
// random directories against the definition checked pair by pair.
TEST(SalvageTest, OverlapsAgreeWithEveryPair) {
  std::mt19937 random(1215);
  for (int round = 0; round < 300; ++round) {
    const int count = 1 + static_cast<int>(random() % 12);
    const std::int64_t data_start = static_cast<std::int64_t>(DataStart(count));
    const std::int64_t file_size = data_start + static_cast<std::int64_t>(random() % 80);
    std::vector<Placed> placed;
    for (int i = 0; i < count; ++i) {
      const std::int64_t offset = data_start - 5 + static_cast<std::int64_t>(random() % 90);
      const std::int64_t size = static_cast<std::int64_t>(random() % 15) - 1;
      placed.push_back({"m" + std::to_string(i), size, offset});
    }
    const std::string bytes =
        Archive(count, placed, std::string(static_cast<std::size_t>(file_size - data_start), 'x'));
    const auto claims = [&](const Placed& m) {
      return m.size > 0 && m.offset >= data_start && m.offset + m.size <= file_size;
    };
    std::vector<std::size_t> expected;
    for (int i = 0; i < count; ++i) {
      const Placed& m = placed[i];
      bool ok = m.size >= 0 && m.offset >= 0 && m.offset + m.size <= file_size &&
                (m.size == 0 || m.offset >= data_start);
      for (int j = 0; ok && j < count; ++j) {
        const Placed& o = placed[j];
        if (j != i && claims(m) && claims(o) && m.offset < o.offset + o.size &&
            o.offset < m.offset + m.size) {
          ok = false;
        }
      }
      if (ok) expected.push_back(static_cast<std::size_t>(i));
    }
    ASSERT_EQ(Recoverable(Survey(bytes)), expected) << "round " << round;
  }
}

// Many records pointing at the same bytes write nothing but the members
// that stand alone.
TEST(SalvageTest, ArchiveBombGivesBackOnlyTheMembersAlone) {
  std::vector<Placed> placed;
  const std::int64_t data_start = static_cast<std::int64_t>(DataStart(202));
  for (int i = 0; i < 200; ++i) placed.push_back({"bomb", 1000, data_start});
  placed.push_back({"C:\\kept.txt", 4, data_start + 1000});
  placed.push_back({"C:\\also.txt", 3, data_start + 1004});
  TempFolder folder;
  WriteBytes(folder / "bomb.MAF", Archive(202, placed, std::string(1000, 'z') + "keptals"));
  std::filesystem::create_directory(folder / "out");
  const SalvageSurvey survey = SurveyArchive(folder / "bomb.MAF");
  EXPECT_EQ(survey.lost_count(), 200u);
  EXPECT_EQ(survey.recoverable_bytes(), 7u);
  ExtractRecoverable(folder / "bomb.MAF", survey, folder / "out");
  EXPECT_EQ(test::Listing(folder / "out"), (std::set<std::string>{"kept.txt", "also.txt"}));
  EXPECT_EQ(ReadBytes(folder / "out/kept.txt"), "kept");
  EXPECT_EQ(ReadBytes(folder / "out/also.txt"), "als");
}

// The window runs extraction on a worker thread and cancels it through the
// progress callback: what was complete stays, the member in hand leaves
// nothing.
TEST(SalvageTest, ProgressCountsRecoverableBytesAndCancels) {
  std::string bytes = BuildArchive({{"C:\\a", std::string(1000, 'a')},
                                    {"C:\\b", std::string(2000, 'b')},
                                    {"C:\\c", std::string(3000, 'c')}});
  bytes.resize(bytes.size() - 1);
  TempFolder folder;
  WriteBytes(folder / "t.MAF", bytes);
  const SalvageSurvey survey = SurveyArchive(folder / "t.MAF");
  ASSERT_EQ(survey.recoverable_bytes(), 3000u);

  std::filesystem::create_directory(folder / "all");
  std::uint64_t last_done = 0;
  std::uint64_t last_total = 0;
  ExtractRecoverable(folder / "t.MAF", survey, folder / "all",
                     [&](std::uint64_t done, std::uint64_t total, std::string_view) {
                       EXPECT_GE(done, last_done);
                       last_done = done;
                       last_total = total;
                       return true;
                     });
  EXPECT_EQ(last_done, 3000u);
  EXPECT_EQ(last_total, 3000u);

  std::filesystem::create_directory(folder / "cancelled");
  EXPECT_THROW(ExtractRecoverable(
                   folder / "t.MAF", survey, folder / "cancelled",
                   [](std::uint64_t done, std::uint64_t, std::string_view) { return done < 1500; }),
               Cancelled);
  EXPECT_EQ(test::Listing(folder / "cancelled"), (std::set<std::string>{"a"}));
}

// What a mount shows: the recoverable members, named among themselves as
// extraction names them, each with where its data lies.
TEST(SalvageTest, BrowseListsTheRecoverableMembersUnderExtractionNames) {
  const std::string bytes = Archive(4,
                                    {{"C:\\a.txt", 5, 1124},
                                     {"D:\\a.txt", -1, 1129},
                                     {"E:\\a.txt", 3, 1129},
                                     {"x/../a.txt", 0, 1132}},
                                    "alphabcd");
  MemorySource source(bytes);
  const BrowseListing listing = BrowseArchive(source, "t.MAF");
  ASSERT_EQ(listing.files.size(), 3u);
  const std::pair<std::string, std::uint64_t> expected[] = {
      {"a.txt", 1124}, {"a (2).txt", 1129}, {"a (3).txt", 1132}};
  const std::size_t positions[] = {0, 2, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listing.files[i].path, expected[i].first);
    EXPECT_EQ(listing.files[i].offset, expected[i].second);
    EXPECT_EQ(listing.files[i].position, positions[i]);
  }
  EXPECT_EQ(listing.files[0].size, 5u);
  EXPECT_EQ(listing.losses,
            std::vector<std::string>{"member 2 \"D:\\\\a.txt\": its size is negative (-1)"});
}

TEST(SalvageTest, SurveyOfAMissingArchiveThrowsOpenError) {
  TempFolder folder;
  EXPECT_THROW(SurveyArchive(folder / "missing.MAF"), OpenError);
}

}  // namespace
}  // namespace maf
