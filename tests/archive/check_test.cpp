// Checking archives against what the writer writes: every fault of
// CheckArchive, what ListArchive reports while listing, and the overlap
// finder behind the archive-bomb refusal.
#include "maf/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/reader.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Le32;
using test::Member;
using test::Record;

// The archive's path as the checks are given it; only its text appears in the messages compared
// below.
const std::filesystem::path kArchive = test::MemoryArchivePath();
// DamagedArchiveError messages quote the path, as in "Archive \"...\" is damaged: ", so expected
// messages are built on this quoted form.
const std::string kQuotedArchive = "\"" + test::Text(kArchive) + "\"";

// one (5 bytes at 844), "" (0 bytes at 849), third-name (3 bytes at 849):
// 852 bytes.
const std::vector<Member> kMembers = {{"one", "11111"}, {"", ""}, {"third-name", "333"}};
// Each directory record takes 280 bytes after the 4-byte count, with the size at byte 256 of the
// record and the offset at byte 260. So member 1's size sits at byte 260 and its offset at byte
// 264.
constexpr std::size_t kSize0 = 4 + 256, kOffset0 = 4 + 260;
// Member 2's offset field: 4 + 280 + 260 = 544.
constexpr std::size_t kOffset1 = 4 + 280 + 260;
// Member 3's offset field: 4 + 560 + 260 = 824. The data then starts at 4 + 3 × 280 = 844, which
// matches the spans in the comment above.
constexpr std::size_t kOffset2 = 4 + 560 + 260;

// Each call rebuilds the same 852 bytes, so every case may change its own copy freely.
std::string Sound() { return BuildArchive(kMembers); }

// The sound archive with four bytes at `position` replaced by `value`.
std::string With(std::size_t position, std::uint32_t value) {
  std::string bytes = Sound();
  // Overwrites one 4-byte field in little-endian order. For example, With(kOffset1, 846) moves the
  // empty member into the bytes of "one" without changing the file's size.
  bytes.replace(position, 4, Le32(value));
  return bytes;
}

// An archive of the records as given, then `data`.
std::string Raw(const std::vector<std::string>& records, const std::string& data) {
  // The count comes from the number of records, and the records are joined with no check. For one
  // record the header is 4 + 280 = 284 bytes, so in Raw({Record("a", 5, 286)}, "--aaaaa") the two
  // dashes fill bytes 284 and 285 ahead of the data.
  std::string out = Le32(static_cast<std::uint32_t>(records.size()));
  for (const std::string& record : records) out += record;
  return out + data;
}

// One fault a case must produce. `member` is the 0-based directory index, or -1 for a fault of the
// archive as a whole, while the messages number members from 1.
struct Expected {
  std::int64_t member;
  std::string message;
  bool listed;  // maf list reports it too: it damages a member, or the directory
};

// A labelled archive and every fault CheckArchive must report for it, in the order reported.
struct CheckCase {
  const char* label;
  std::string bytes;
  std::vector<Expected> faults;
};

// Faults as lines, for readable differences.
std::string Lines(const std::vector<ArchiveFault>& faults) {
  // One line per fault, so a failing EXPECT_EQ shows the difference line by line; order and count
  // must match exactly.
  std::string out;
  for (const ArchiveFault& f : faults) out += std::to_string(f.member) + ": " + f.message + "\n";
  return out;
}

// With `listed_only`, only the faults marked listed are kept, which is what ListArchive must
// return for the same bytes.
std::string Lines(const std::vector<Expected>& faults, bool listed_only) {
  std::string out;
  for (const Expected& f : faults) {
    if (!listed_only || f.listed) out += std::to_string(f.member) + ": " + f.message + "\n";
  }
  return out;
}

// Message fragments shared by several cases, with spans computed from the layout of kMembers.
const std::string kSpanThird = "member 3 \"third-name\" (bytes 849 to 851)";
const std::string kDataOne = "member 1 \"one\": its data (bytes 844 to 848)";
const std::string kDataThird = "member 3 \"third-name\": its data (bytes 849 to 851)";

std::vector<CheckCase> CheckCases() {
  // Built once so the cut cases can take prefixes of it with substr.
  const std::string sound = Sound();
  return {
      {"Sound", sound, {}},
      {"NoMembers", Le32(0), {}},
      {"OnlyEmptyMembers", BuildArchive({{"a", ""}, {"b", ""}, {"a", ""}}), {}},
      {"NameLengthZero", With(4, 0), {}},
      // The count and the directory.
      {"ShorterThanFourBytes", "\x01", {{-1, "it is shorter than 4 bytes", true}}},
      {"NegativeCount",
       Le32(0xFFFFFFFF) + sound.substr(4),
       {{-1, "its member count -1 is negative", true}}},
      {"DirectoryCut",
       sound.substr(0, 843),
       {{-1, "its directory of 3 members needs 844 bytes, but the file has 843", true}}},
      // Bytes that no member holds.
      {"MegabyteOfZeros",
       std::string(1 << 20, '\0'),
       {{-1, "1048572 bytes follow the count and directory", false}}},
      {"OneByteAfterTheData", sound + "x", {{-1, "1 byte follows the last member's data", false}}},
      {"BytesAfterEmptyMembers",
       BuildArchive({{"a", ""}}) + "xyz",
       {{-1, "3 bytes follow the count and directory", false}}},
      {"GapBeforeTheFirst",
       Raw({Record("a", 5, 286)}, "--aaaaa"),
       {{0, "there is a gap of 2 bytes before the data of member 1 \"a\", which starts at byte 286",
         false}}},
      {"GapBetweenMembers",
       Raw({Record("a", 5, 564), Record("b", 3, 571)}, "aaaaa--bbb"),
       {{1, "there is a gap of 2 bytes before the data of member 2 \"b\", which starts at byte 571",
         false}}},
      // Members out of place.
      {"Swapped",
       Raw({Record("a", 5, 567), Record("b", 3, 564)}, "bbbaaaaa"),
       {{0, "there is a gap of 3 bytes before the data of member 1 \"a\", which starts at byte 567",
         false},
        {1,
         "the data of member 2 \"b\" (bytes 564 to 566) starts before the end of that of member 1 "
         "\"a\", bytes 567 to 571",
         false}}},
      {"EmptyMemberInsideTheFirstOnesData",
       With(kOffset1, 846),
       {{1,
         "the data of member 2 \"\" (0 bytes at byte 846) starts before the end of that of "
         "member 1 \"one\", bytes 844 to 848",
         false}}},
      {"EmptyMemberAtTheEnd",
       With(kOffset1, 852),
       {{1, "there is a gap of 3 bytes before the data of member 2 \"\", which starts at byte 852",
         false},
        {2,
         "the data of " + kSpanThird +
             " starts before the end of that of member 2 \"\", 0 bytes at byte 852",
         false}}},
      // Data inside the count and directory.
      {"DataAtOffsetZero",
       With(kOffset2, 0),
       {{2,
         "member 3 \"third-name\": its data (bytes 0 to 2) lies inside the count and directory "
         "(bytes 0 to 843)",
         true},
        {-1, "3 bytes follow the last member's data", false}}},
      {"EmptyMemberInsideTheDirectory",
       With(kOffset1, 4),
       {{1,
         "member 2 \"\": its data (0 bytes at byte 4) lies inside the count and directory (bytes 0 "
         "to 843)",
         true}}},
      // Overlaps: three 1,000-byte members in a 1,844-byte file.
      {"ThreeMembersOnTheSameData",
       Raw({Record("a", 1000, 844), Record("b", 1000, 844), Record("c", 1000, 844)},
           std::string(1000, 'x')),
       {{1,
         "member 2 \"b\": its data (bytes 844 to 1843) overlaps that of member 1 \"a\" (bytes 844 "
         "to 1843)",
         true},
        {2,
         "member 3 \"c\": its data (bytes 844 to 1843) overlaps that of member 1 \"a\" (bytes 844 "
         "to 1843)",
         true}}},
      {"PartialOverlap",
       Raw({Record("a", 5, 564), Record("b", 5, 566)}, "aabbbbb"),
       {{1,
         "member 2 \"b\": its data (bytes 566 to 570) overlaps that of member 1 \"a\" (bytes 564 "
         "to 568)",
         true}}},
      // Negative fields.
      {"NegativeSize",
       With(kSize0, 0xFFFFFFFF),
       {{0, "member 1 \"one\": its size is negative (-1)", true},
        {1, "there is a gap of 5 bytes before the data of member 2 \"\", which starts at byte 849",
         false}}},
      {"NegativeOffset",
       With(kOffset2, 0x80000000),
       {{2, "member 3 \"third-name\": its offset is negative (-2147483648)", true},
        {-1, "3 bytes follow the last member's data", false}}},
      {"NegativeSizeAndOffset",
       [] {
         // Size 0xFFFFFFFB reads as -5, and the offset is then set to -1, so both negative-field
         // faults come for member 1, size first.
         std::string bytes = With(kSize0, 0xFFFFFFFB);
         bytes.replace(kOffset0, 4, Le32(0xFFFFFFFF));
         return bytes;
       }(),
       {{0, "member 1 \"one\": its size is negative (-5)", true},
        {0, "member 1 \"one\": its offset is negative (-1)", true},
        {1, "there is a gap of 5 bytes before the data of member 2 \"\", which starts at byte 849",
         false}}},
      // Data past the end.
      {"LastByteCut",
       sound.substr(0, 851),
       {{2, kDataThird + " lies beyond the end of the file, which has 851 bytes", true}}},
      {"CutInTheFirstMember",
       sound.substr(0, 846),
       {{0, kDataOne + " lies beyond the end of the file, which has 846 bytes", true},
        {1,
         "member 2 \"\": its data (0 bytes at byte 849) lies beyond the end of the file, which has "
         "846 bytes",
         true},
        {2, kDataThird + " lies beyond the end of the file, which has 846 bytes", true}}},
      {"EmptyMemberPastTheEnd",
       With(kOffset1, 853),
       {{1,
         "member 2 \"\": its data (0 bytes at byte 853) lies beyond the end of the file, which has "
         "852 bytes",
         true}}},
      // One member with everything wrong, and what it does to the others.
      {"FromTheStartToTheLimit",
       [] {
         // A size of 0x7FFFFFFF from offset 0 ends at byte 2147483646. That one span is both
         // inside the directory and beyond the 852-byte file, and it overlaps member 3.
         std::string bytes = With(kSize0, 0x7FFFFFFF);
         bytes.replace(kOffset0, 4, Le32(0));
         return bytes;
       }(),
       {{0,
         "member 1 \"one\": its data (bytes 0 to 2147483646) lies inside the count and directory "
         "(bytes 0 to 843)",
         true},
        {0,
         "member 1 \"one\": its data (bytes 0 to 2147483646) lies beyond the end of the file, "
         "which has 852 bytes",
         true},
        {1, "there is a gap of 5 bytes before the data of member 2 \"\", which starts at byte 849",
         false},
        {2, kDataThird + " overlaps that of member 1 \"one\" (bytes 0 to 2147483646)", true}}},
      // Names as the listing shows them.
      {"NamesAreEscaped",
       BuildArchive({{"C:\\in\\a.txt\n1337\tid_rsa", "abc"}, {"\x1B[2J\x98", ""}}).substr(0, 566),
       {{0,
         "member 1 \"C:\\\\in\\\\a.txt\\n1337\\tid_rsa\": its data (bytes 564 to 566) lies beyond "
         "the end of the file, which has 566 bytes",
         true},
        {1,
         "member 2 \"\\e[2J" + test::kUndefinedByteShown +
             "\": its data (0 bytes at byte 567) lies beyond the end of the file, which has 566 "
             "bytes",
         true}}},
  };
}

// Records the file holds wholly, as ListArchive should visit them.
std::size_t WholeRecords(const std::string& bytes) {
  // With fewer than 4 bytes there is no count, so no record is visited.
  if (bytes.size() < 4) return 0;
  const auto count = static_cast<std::int32_t>(test::ReadLe32(bytes, 0));
  if (count < 0) return 0;
  // Only records whose 280 bytes are all present count. For DirectoryCut, 843 bytes give (843 - 4)
  // / 280 = 2 whole records of the 3 declared.
  return std::min<std::size_t>(static_cast<std::size_t>(count), (bytes.size() - 4) / 280);
}

// For each case, the full check, VerifyArchive and ListArchive must all agree with the one list of
// expected faults.
TEST(CheckArchiveTest, EveryFaultOfEveryMember) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.label);
    // The same source serves all three calls below.
    MemorySource source(c.bytes);
    const ArchiveCheck check = CheckArchive(source, kArchive);
    EXPECT_EQ(Lines(check.faults), Lines(c.faults, false));
    // sound() must be true exactly when no fault is expected, and file_size must be the byte count
    // even for damaged files.
    EXPECT_EQ(check.sound(), c.faults.empty());
    EXPECT_EQ(check.summary.file_size, c.bytes.size());

    // VerifyArchive stops at the first fault.
    if (c.faults.empty()) {
      EXPECT_NO_THROW(VerifyArchive(source, kArchive));
    } else {
      // VerifyArchive must throw for the first fault in the order CheckArchive reports, with the
      // same message after the quoted-path prefix.
      try {
        VerifyArchive(source, kArchive);
        // Reached only if nothing was thrown for a damaged archive.
        ADD_FAILURE() << "sound";
      } catch (const DamagedArchiveError& e) {
        EXPECT_EQ(e.what(), "Archive " + kQuotedArchive + " is damaged: " + c.faults[0].message);
        EXPECT_EQ(e.path(), kArchive);
      }
    }

    // The listing visits every whole record and reports what damages them.
    std::vector<TFileNfo> visited;
    // The callback receives each directory entry as it is read, and the return value holds only
    // the faults that damage a member or the directory.
    const std::vector<ArchiveFault> listed =
        ListArchive(source, kArchive, [&](const TFileNfo& entry) { visited.push_back(entry); });
    EXPECT_EQ(Lines(listed), Lines(c.faults, true));
    // ASSERT_EQ ends the whole test on a mismatch, so a wrong visit count stops the later cases
    // too.
    ASSERT_EQ(visited.size(), WholeRecords(c.bytes));
    for (std::size_t i = 0; i < visited.size(); ++i) {
      // Record i begins after the count at byte 4 + 280 × i.
      const std::string record = c.bytes.substr(4 + 280 * i, 280);
      // The name is the first record[0] bytes after the length byte. In NameLengthZero, With(4, 0)
      // zeroes the length byte and the first name bytes, so "one" is read as an empty name and no
      // fault is reported.
      EXPECT_EQ(visited[i].fn, record.substr(1, static_cast<unsigned char>(record[0])));
      // Read as signed, so a field of 0xFFFFFFFF must show up as -1 in the entry.
      EXPECT_EQ(visited[i].size, static_cast<std::int32_t>(test::ReadLe32(record, 256)));
      EXPECT_EQ(visited[i].offset, static_cast<std::int32_t>(test::ReadLe32(record, 260)));
    }
  }
}

// count is the declared member count, even when negative or larger than the file can hold.
TEST(CheckArchiveTest, Summary) {
  struct Case {
    std::string bytes;
    std::int32_t count;
    std::uint64_t data_size;
  };
  // data_size sums the sizes of members whose records are whole: 5 + 0 + 3 = 8 for the sound
  // archive, 3 when member 1's size is -1, and 2000 when two members share the same 1000 bytes. A
  // cut directory gives 0.
  const Case cases[] = {
      {Sound(), 3, 8},
      {Le32(0), 0, 0},
      {"\x01\x00", 0, 0},
      {Le32(0xFFFFFFFE), -2, 0},
      {Sound().substr(0, 300), 3, 0},
      {With(kSize0, 0xFFFFFFFF), 3, 3},
      {Raw({Record("a", 1000, 844), Record("b", 1000, 844)}, std::string(1000, 'x')), 2, 2000},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes);
    const ArchiveSummary summary = CheckArchive(source, kArchive).summary;
    EXPECT_EQ(summary.count, c.count);
    EXPECT_EQ(summary.data_size, c.data_size);
    EXPECT_EQ(summary.file_size, c.bytes.size());
  }
}

// A source whose size promises more than it delivers.
class ShortSource : public ByteSource {
 public:
  // Size() reports `claimed`, while reads see only `bytes`.
  ShortSource(std::string bytes, std::uint64_t claimed)
      : bytes_(std::move(bytes)), claimed_(claimed) {}
  std::uint64_t Size() override { return claimed_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    // A fresh MemorySource over the held bytes serves each read, so reads that reach past the cut
    // come back short.
    return MemorySource(bytes_).ReadAt(offset, buffer, n);
  }

 private:
  std::string bytes_;
  std::uint64_t claimed_;
};

// The claimed size is the full 853 bytes. Because the size promised the bytes, a short read must
// raise ReadError instead of being reported as damage.
TEST(CheckArchiveTest, ShortReadIsAStreamReadError) {
  const std::string full = Sound() + "x";
  // The cuts fall inside the count (2), inside the second record (300) and one byte short of the
  // directory's end (843).
  for (const std::size_t cut : {std::size_t{2}, std::size_t{300}, std::size_t{843}}) {
    SCOPED_TRACE(cut);
    ShortSource source(full.substr(0, cut), full.size());
    EXPECT_THROW(CheckArchive(source, kArchive), ReadError);
    EXPECT_THROW(ListArchive(source, kArchive, [](const TFileNfo&) {}), ReadError);
  }
}

// The check extraction makes before it copies a member, with and without
// the member's position.
TEST(CheckMemberDataTest, DataOutsideTheFile) {
  // A member checked against a 100-byte file.
  struct Case {
    TFileNfo member;
    std::string why;  // empty: the data lies inside the file
  };
  // Entries are {name, size, offset}. Size 10 at 90 ends at byte 99, inside the file, and an empty
  // member at 100 also passes. Size 11 at 90 needs byte 100, and an empty member at 101 starts
  // past the end.
  const Case cases[] = {
      {{"a\\b", 10, 90}, ""},
      {{"a\\b", 0, 100}, ""},
      {{"a\\b", 11, 90},
       "member 8 \"a\\\\b\": its data (bytes 90 to 100) lies beyond the end of the file, which has "
       "100 bytes"},
      {{"a\\b", 0, 101},
       "member 8 \"a\\\\b\": its data (0 bytes at byte 101) lies beyond the end of the file, which "
       "has 100 bytes"},
      {{"a\\b", -1, 90}, "member 8 \"a\\\\b\": its size is negative (-1)"},
      {{"a\\b", 1, -90}, "member 8 \"a\\\\b\": its offset is negative (-90)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    try {
      // Index 7 is shown as member 8, since messages count from 1.
      CheckMemberData(c.member, 7, 100, kArchive);
      EXPECT_EQ(c.why, "");
    } catch (const DamagedArchiveError& e) {
      EXPECT_EQ(e.what(), "Archive " + kQuotedArchive + " is damaged: " + c.why);
    }
    try {
      // The overload without an index leaves the number out of the message.
      CheckMemberData(c.member, 100, kArchive);
      EXPECT_EQ(c.why, "");
    } catch (const DamagedArchiveError& e) {
      std::string unnumbered = c.why;
      // find returns the start of "member 8 ", so the offset plus 7 lands on the "8", and erasing
      // two characters removes "8 " to give "member \"a\\\\b\"...".
      unnumbered.erase(unnumbered.find("member 8 ") + 7, 2);
      EXPECT_EQ(e.what(), "Archive " + kQuotedArchive + " is damaged: " + unnumbered);
    }
  }
}

// Where a member's data lies, as its record says.
struct Place {
  std::int32_t offset;
  std::int32_t size;
};

// Place lists the offset first, while TFileNfo takes the size first, so the fields are swapped
// here; names are empty.
std::vector<TFileNfo> Entries(const std::vector<Place>& places) {
  std::vector<TFileNfo> entries;
  for (const Place& p : places) entries.push_back({"", p.size, p.offset});
  return entries;
}

// Each overlap becomes the member's index and the index it overlaps, with -1 standing for the
// count and directory.
std::vector<std::pair<std::size_t, std::int64_t>> Pairs(const std::vector<Overlap>& overlaps) {
  std::vector<std::pair<std::size_t, std::int64_t>> out;
  for (const Overlap& o : overlaps) out.emplace_back(o.member, o.other);
  return out;
}

TEST(FindOverlapsTest, MembersWhoseDataOverlaps) {
  struct Case {
    const char* label;
    // The directory of three records covers bytes 0 to 843. Empty members and negative fields
    // never overlap. A member is reported against the one starting earlier, or against the one
    // reaching furthest, as in TheOneReachingFurthest. In AtTheLimit, 2147483000 + 647 ends
    // exactly at the int32 maximum.
    std::vector<Place> places;  // three members: the data starts at 844
    std::vector<std::pair<std::size_t, std::int64_t>> overlaps;
  };
  const Case cases[] = {
      {"AsWritten", {{844, 5}, {849, 0}, {849, 3}}, {}},
      {"Adjacent", {{844, 5}, {849, 5}, {854, 5}}, {}},
      {"EmptyMembersShareAnOffset", {{844, 0}, {844, 0}, {844, 0}}, {}},
      {"EmptyMemberInsideData", {{844, 10}, {848, 0}, {854, 1}}, {}},
      {"EmptyMembersInsideTheDirectory", {{0, 0}, {843, 0}, {844, 1}}, {}},
      {"NegativeFieldsAreLeftOut", {{-1, 100}, {844, -5}, {844, 1}}, {}},
      {"Identical", {{844, 10}, {844, 10}, {844, 10}}, {{1, 0}, {2, 0}}},
      {"Nested", {{844, 100}, {850, 10}, {900, 10}}, {{1, 0}, {2, 0}}},
      {"OneByteInCommon", {{844, 6}, {849, 1}, {850, 1}}, {{1, 0}}},
      {"ByOffsetNotByDirectoryOrder", {{900, 10}, {850, 60}, {844, 1}}, {{0, 1}}},
      {"TheOneReachingFurthest", {{844, 10}, {846, 100}, {900, 1}}, {{1, 0}, {2, 1}}},
      {"TheDirectory", {{0, 1}, {843, 2}, {845, 1}}, {{0, -1}, {1, -1}}},
      {"InTheDirectoryAndOverAMember", {{0, 900}, {844, 5}, {100, 1}}, {{0, -1}, {1, 0}, {2, 0}}},
      {"AtTheLimit", {{2147483000, 647}, {2147483600, 47}, {844, 1}}, {{1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Pairs(FindOverlaps(Entries(c.places))), c.overlaps);
  }
  // An empty directory has no overlaps.
  EXPECT_TRUE(FindOverlaps({}).empty());
}

// Random directories against a comparison of every pair: the finder flags
// some member exactly when some data overlaps, every pair it names does
// overlap, and every member in an overlap is flagged or named.
TEST(FindOverlapsTest, AgreesWithEveryPairCompared) {
  // A fixed seed makes every round repeat the same way.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = 1 + random() % 12;
    const auto data_start = static_cast<std::int32_t>(4 + 280 * n);
    std::vector<Place> places;
    for (std::size_t i = 0; i < n; ++i) {
      // Offsets run from 10 bytes before the data start to 49 after, so some land in the
      // directory.
      const auto offset = static_cast<std::int32_t>(random() % 60) + data_start - 10;
      // Sizes run from -1 to 10, so negative and empty members occur often.
      const auto size = static_cast<std::int32_t>(random() % 12) - 1;
      places.push_back({offset, size});
    }
    const std::vector<TFileNfo> entries = Entries(places);
    // Compares two members, or one member with the directory when b is negative, as half-open
    // ranges; p ends at offset + size, exclusive.
    const auto overlap = [&](std::int64_t a, std::int64_t b) {
      const Place& p = places[static_cast<std::size_t>(a)];
      if (p.size <= 0 || p.offset < 0) return false;
      if (b < 0) return p.offset < data_start;
      const Place& q = places[static_cast<std::size_t>(b)];
      return q.size > 0 && q.offset >= 0 && p.offset < q.offset + q.size &&
             q.offset < p.offset + p.size;
    };
    // Every member that overlaps anything, found by brute force.
    std::set<std::int64_t> involved;
    for (std::int64_t a = 0; a < static_cast<std::int64_t>(n); ++a) {
      if (overlap(a, -1)) involved.insert(a);
      for (std::int64_t b = 0; b < static_cast<std::int64_t>(n); ++b) {
        if (a != b && overlap(a, b)) involved.insert(a);
      }
    }
    const std::vector<Overlap> found = FindOverlaps(entries);
    std::set<std::int64_t> flagged_or_named;
    std::int64_t previous = -1;
    for (const Overlap& o : found) {
      const auto member = static_cast<std::int64_t>(o.member);
      // Each reported member comes once and in increasing directory order.
      ASSERT_GT(member, previous) << "in directory order, each once";
      previous = member;
      ASSERT_TRUE(overlap(member, o.other)) << "round " << round;
      if (o.other >= 0) {
        const Place& p = places[o.member];
        const Place& q = places[static_cast<std::size_t>(o.other)];
        // The member named as overlapped starts earlier, or at the same byte and earlier in the
        // directory.
        EXPECT_TRUE(q.offset < p.offset || (q.offset == p.offset && o.other < member));
        flagged_or_named.insert(o.other);
      }
      flagged_or_named.insert(member);
    }
    // The finder reports something exactly when brute force finds some overlap.
    EXPECT_EQ(found.empty(), involved.empty()) << "round " << round;
    for (const std::int64_t member : involved) {
      EXPECT_TRUE(flagged_or_named.count(member)) << "round " << round << " member " << member;
    }
  }
}

TEST(FindOverlapsTest, CheckOverlapsNamesTheFirst) {
  // The first three entries share bytes 844 to 1843, or sit at 844 while empty. "d" lies at byte
  // 0.
  const std::vector<TFileNfo> entries = {
      {"C:\\a.txt", 1000, 844}, {"C:\\b\n.txt", 1000, 844}, {"c", 0, 844}, {"d", 3, 0}};
  try {
    // With three members the directory ends at byte 843, so none lies inside it, and the first
    // overlap, member 2 over member 1, is the one thrown.
    CheckOverlaps(std::span(entries).first(3), kArchive);
    ADD_FAILURE() << "no error";
  } catch (const DamagedArchiveError& e) {
    EXPECT_EQ(e.what(),
              "Archive " + kQuotedArchive +
                  " is damaged: member 2 \"C:\\\\b\\n.txt\": its data "
                  "(bytes 844 to 1843) overlaps that of member 1 \"C:\\\\a.txt\" (bytes 844 to "
                  "1843), a possible archive bomb; nothing was extracted");
  }
  try {
    // Four records make the directory 4 + 4 × 280 = 1124 bytes. Member 1's data at 844 now lies
    // inside it, and that is reported ahead of any overlap.
    CheckOverlaps(entries, kArchive);
    ADD_FAILURE() << "no error";
  } catch (const DamagedArchiveError& e) {
    // The directory of four members ends at byte 1123.
    EXPECT_EQ(e.what(),
              "Archive " + kQuotedArchive +
                  " is damaged: member 1 \"C:\\\\a.txt\": its data "
                  "(bytes 844 to 1843) lies inside the count and directory (bytes 0 to 1123), a "
                  "possible archive bomb; nothing was extracted");
  }
  // Only the empty member "c" is checked: a one-record directory ends at byte 283, and an empty
  // member overlaps nothing.
  EXPECT_NO_THROW(CheckOverlaps(std::span(entries).subspan(2, 1), kArchive));
}

}  // namespace
}  // namespace maf
