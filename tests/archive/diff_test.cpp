// Comparing an archive with the files it was packed from, or with a folder
// it was extracted into.
#include "maf/diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/writer.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

namespace fs = std::filesystem;

// One mebibyte, 1,048,576 bytes; the cases flip bytes at kMiB - 1 and 2 * kMiB, on either side of
// a block boundary.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// A fixed seed gives the same bytes on every run, so expected offsets and sizes stay valid; each
// 32-bit draw keeps only its low byte through the cast.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// The members every case starts from: one spanning several of the blocks
// diff reads, one small, one empty.
const std::string kBig = RandomBytes(3 * kMiB + 5, 7);
// Five bytes long, which gives kSameSmall its size of 5; "smell" first differs from it at offset
// 2.
const std::string kSmall = "small";

// What one member's report should hold; first_difference stays 0 unless bytes differ at equal
// size, and file_size is checked only for results other than kMissing and kUnreadable.
struct Outcome {
  DiffResult result;
  std::uint64_t first_difference = 0;
  std::uint64_t file_size = 0;
};

// A change is applied after the archive is written and extracted, so the archive always holds the
// original bytes; expected follows member order.
struct DiffCase {
  const char* label;
  std::function<void(const fs::path& folder)> change;  // to the files compared with
  std::vector<Outcome> expected;                       // big, small, empty
};

// Lets gtest print a parameter by its label rather than as raw bytes.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.label; }

// XOR with 0x40 always changes the byte and keeps the file's length; `at` must be below the file
// size.
void Flip(const fs::path& file, std::size_t at) {
  std::string bytes = ReadBytes(file);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
  WriteBytes(file, bytes);
}

// The empty member: size 0 and no difference.
const Outcome kSame{DiffResult::kIdentical};
// 3 * kMiB + 5 = 3,145,733 bytes.
const Outcome kSameBig{DiffResult::kIdentical, 0, 3 * kMiB + 5};
const Outcome kSameSmall{DiffResult::kIdentical, 0, 5};

const DiffCase kCases[] = {
    {"Identical", [](const fs::path&) {}, {kSameBig, kSameSmall, kSame}},
    {"FirstByteChanged",
     [](const fs::path& f) { Flip(f / "big.bin", 0); },
     {{DiffResult::kDifferent, 0, 3 * kMiB + 5}, kSameSmall, kSame}},
    // On either side of the boundary between two blocks read.
    {"LastByteOfABlockChanged",
     [](const fs::path& f) { Flip(f / "big.bin", kMiB - 1); },
     {{DiffResult::kDifferent, kMiB - 1, 3 * kMiB + 5}, kSameSmall, kSame}},
    {"FirstByteOfABlockChanged",
     [](const fs::path& f) { Flip(f / "big.bin", 2 * kMiB); },
     {{DiffResult::kDifferent, 2 * kMiB, 3 * kMiB + 5}, kSameSmall, kSame}},
    {"LastByteChanged",
     [](const fs::path& f) { Flip(f / "big.bin", 3 * kMiB + 4); },
     {{DiffResult::kDifferent, 3 * kMiB + 4, 3 * kMiB + 5}, kSameSmall, kSame}},
    {"SmallChanged",
     [](const fs::path& f) { WriteBytes(f / "small.txt", "smell"); },
     {kSameBig, {DiffResult::kDifferent, 2, 5}, kSame}},
    {"Shorter",
     [](const fs::path& f) { fs::resize_file(f / "big.bin", 3 * kMiB); },
     {{DiffResult::kOtherSize, 0, 3 * kMiB}, kSameSmall, kSame}},
    {"Longer",
     [](const fs::path& f) { WriteBytes(f / "small.txt", "small!"); },
     {kSameBig, {DiffResult::kOtherSize, 0, 6}, kSame}},
    {"EmptyNoLonger",
     [](const fs::path& f) { WriteBytes(f / "empty", "x"); },
     {kSameBig, kSameSmall, {DiffResult::kOtherSize, 0, 1}}},
    {"Missing",
     [](const fs::path& f) { fs::remove(f / "small.txt"); },
     {kSameBig, {DiffResult::kMissing}, kSame}},
    {"Renamed",
     [](const fs::path& f) { fs::rename(f / "big.bin", f / "big.old"); },
     {{DiffResult::kMissing}, kSameSmall, kSame}},
    {"FolderInItsPlace",
     [](const fs::path& f) {
       // The name stays but is now a folder, so the member cannot be read as a file, which is not
       // the same as kMissing.
       fs::remove(f / "empty");
       fs::create_directory(f / "empty");
     },
     {kSameBig, kSameSmall, {DiffResult::kUnreadable}}},
};

// Each case runs against the files packed (stored paths) and against a
// folder the archive was extracted into (DIR).
class DiffTest : public ::testing::TestWithParam<std::tuple<DiffCase, bool>> {};

// Packs three files, optionally extracts them, applies the case's change to the compared copies,
// then checks one report per member and the overall result.
TEST_P(DiffTest, ReportsEachMember) {
  const auto& [c, into_folder] = GetParam();
  TempFolder folder;
  const fs::path sources = folder / "sources";
  fs::create_directory(sources);
  WriteBytes(sources / "big.bin", kBig);
  WriteBytes(sources / "small.txt", kSmall);
  WriteBytes(sources / "empty", "");
  const fs::path archive = folder / "test.MAF";
  WriteArchive(archive, {sources / "big.bin", sources / "small.txt", sources / "empty"});
  // Left default, members are compared at the paths stored in the archive.
  DiffSources where;
  fs::path compared = sources;
  if (into_folder) {
    // The chained assignment makes the checked paths and the diff's folder the same.
    compared = where.folder = folder / "extracted";
    fs::create_directory(where.folder);
    ExtractArchive(archive, where.folder);
  }
  // Runs after extraction, so only the copies being compared are changed.
  c.change(compared);

  std::vector<MemberDiff> diffs;
  // The callback runs once per member, and the test expects archive order.
  const bool identical =
      DiffArchive(archive, where, [&](const MemberDiff& d) { diffs.push_back(d); });
  // ASSERT rather than EXPECT, so the loop below never indexes past the vector.
  ASSERT_EQ(diffs.size(), 3u);
  bool all_same = true;
  const char* names[] = {"big.bin", "small.txt", "empty"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(diffs[i].position, i);
    EXPECT_EQ(diffs[i].file, compared / names[i]);
    EXPECT_EQ(diffs[i].result, c.expected[i].result);
    EXPECT_EQ(diffs[i].first_difference, c.expected[i].first_difference);
    if (c.expected[i].result != DiffResult::kMissing &&
        c.expected[i].result != DiffResult::kUnreadable) {
      EXPECT_EQ(diffs[i].file_size, c.expected[i].file_size);
    }
    // The return value must be true only when all three members are kIdentical.
    all_same = all_same && c.expected[i].result == DiffResult::kIdentical;
  }
  EXPECT_EQ(identical, all_same);
}

// 12 cases times 2 sources gives 24 instances, named for example "ShorterInFolder".
INSTANTIATE_TEST_SUITE_P(Sources, DiffTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) +
                                  (std::get<1>(info.param) ? "InFolder" : "AtStoredPath");
                         });

// In a folder, members whose names repeat are compared with the numbered
// files extraction wrote; names that are no path of this system have no
// file; a member whose data is not in the archive is damaged.
TEST(DiffArchiveTest, NamesAsExtractionGivesThemAndDamagedMembers) {
  TempFolder folder;
  std::string bytes = BuildArchive(
      {{"C:\\one\\a.txt", "first"}, {"C:\\two\\a.txt", "second"}, {"C:\\cut.txt", "cut short"}});
  // Dropping the last byte leaves the third member's data (bytes 855 to 863) one byte past the
  // 863-byte file.
  bytes.resize(bytes.size() - 1);
  WriteBytes(folder / "t.MAF", bytes);
  // These files stand for what extraction writes: the first a.txt keeps its name and the second
  // gets " (2)".
  WriteBytes(folder / "a.txt", "first");
  WriteBytes(folder / "a (2).txt", "second");
  std::vector<MemberDiff> diffs;
  const auto collect = [&](const MemberDiff& d) { diffs.push_back(d); };
  // The result is false because one member is damaged, even though the other two match.
  EXPECT_FALSE(DiffArchive(folder / "t.MAF", {.folder = folder.path(), .naming = {}}, collect));
  ASSERT_EQ(diffs.size(), 3u);
  EXPECT_EQ(diffs[0].file, folder / "a.txt");
  EXPECT_EQ(diffs[0].result, DiffResult::kIdentical);
  EXPECT_EQ(diffs[1].file, folder / "a (2).txt");
  EXPECT_EQ(diffs[1].result, DiffResult::kIdentical);
  EXPECT_EQ(diffs[2].result, DiffResult::kDamaged);
  EXPECT_EQ(diffs[2].reason,
            "member 3 \"C:\\\\cut.txt\": its data (bytes 855 to 863) lies beyond the end of the "
            "file, which has 863 bytes");

  diffs.clear();
  // With no folder, the stored Windows paths are compared as they stand, and "C:\one\a.txt" names
  // no file on this system.
  EXPECT_FALSE(DiffArchive(folder / "t.MAF", {}, collect));
  ASSERT_EQ(diffs.size(), 3u);
  EXPECT_EQ(diffs[0].result, DiffResult::kMissing);
  EXPECT_EQ(diffs[0].file, fs::path("C:\\one\\a.txt"));
}

TEST(DiffArchiveTest, ProgressCoversEveryMemberAndCancels) {
  TempFolder folder;
  WriteBytes(folder / "a", kBig);
  WriteBytes(folder / "gone", "gone");
  WriteBytes(folder / "b", kSmall);
  WriteArchive(folder / "t.MAF", {folder / "a", folder / "gone", folder / "b"});
  // Removed after packing, so the archive still holds it and the diff reports it missing.
  fs::remove(folder / "gone");
  std::uint64_t last = 0;
  std::uint64_t total = 0;
  EXPECT_FALSE(DiffArchive(folder / "t.MAF", {}, {},
                           [&](std::uint64_t done, std::uint64_t all, std::string_view) {
                             EXPECT_GE(done, last);
                             last = done;
                             total = all;
                             return true;
                           }));
  // 3,145,733 + 4 + 5 = 3,145,742: the missing member's 4 bytes still count toward the total.
  EXPECT_EQ(total, kBig.size() + 4 + kSmall.size());
  // Progress reaches the total even with a member missing.
  EXPECT_EQ(last, total);

  // Cancelled inside the first member: nothing is reported.
  std::vector<MemberDiff> diffs;
  // Returning false once done reaches kMiB stops the diff partway into the 3 MiB first member.
  EXPECT_THROW(DiffArchive(
                   folder / "t.MAF", {}, [&](const MemberDiff& d) { diffs.push_back(d); },
                   [](std::uint64_t done, std::uint64_t, std::string_view) { return done < kMiB; }),
               Cancelled);
  EXPECT_TRUE(diffs.empty());
}

TEST(DiffArchiveTest, DamagedDirectoryThrows) {
  TempFolder folder;
  // One member's directory needs 4 + 280 = 284 bytes, so 200 bytes cut into the directory itself.
  WriteBytes(folder / "t.MAF", BuildArchive({{"a", "alpha"}}).substr(0, 200));
  EXPECT_THROW(DiffArchive(folder / "t.MAF", {}, {}), DamagedArchiveError);
  // A file that does not exist gives OpenError, not DamagedArchiveError.
  EXPECT_THROW(DiffArchive(folder / "missing.MAF", {}, {}), OpenError);
}

}  // namespace
}  // namespace maf
