// One fault, one wording: verify, extraction, salvage and diff tell the
// same damage of the same member in the same words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "maf/check.h"
#include "maf/diff.h"
#include "maf/errors.h"
#include "maf/survey.h"
#include "test_support.h"

namespace maf::test {
namespace {

// One kind of damage applied to a copy of the sound archive, with the one line that CheckArchive,
// SurveyArchive and CheckMemberData must all give for member 2, and DiffArchive too when
// diff_tells_it is set.
struct Case {
  const char* name;
  std::function<void(std::string&)> damage;
  // The line every report gives for member 2.
  std::string line;
  // When false, the DiffArchive and CheckMemberData steps are skipped for the case.
  bool diff_tells_it;  // diff reports data it cannot read, not data out of place
};

TEST(FaultWordingTest, EveryReportWordsAFaultAlike) {
  // Data starts at 4 + 2 * 280 = 564: "a" 564 to 566, "b" 567 to 570.
  const std::string sound = BuildArchive({{"a", "aaa"}, {"b", "bbbb"}});
  // Start of member 2's record: 4 count bytes plus one 280-byte record, so its size field is at
  // 540 and its offset field at 544.
  const std::size_t second = 4 + 280;
  // Cut drops the last byte, leaving 570 bytes while "b" runs to byte 570. 0xFFFFFFFB read as
  // int32 is -5. Offset 10 with size 4 gives bytes 10 to 13, inside 0 to 563.
  const Case cases[] = {
      {"Cut", [](std::string& b) { b.pop_back(); },
       "member 2 \"b\": its data (bytes 567 to 570) lies beyond the end of the file, which has "
       "570 bytes",
       true},
      {"NegativeSize", [&](std::string& b) { b.replace(second + 256, 4, Le32(0xFFFFFFFB)); },
       "member 2 \"b\": its size is negative (-5)", true},
      {"NegativeOffset", [&](std::string& b) { b.replace(second + 260, 4, Le32(0xFFFFFFFF)); },
       "member 2 \"b\": its offset is negative (-1)", true},
      {"InsideTheDirectory", [&](std::string& b) { b.replace(second + 260, 4, Le32(10)); },
       "member 2 \"b\": its data (bytes 10 to 13) lies inside the count and directory (bytes 0 "
       "to 563)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // Each case damages its own copy, so no damage carries into the next case.
    std::string bytes = sound;
    c.damage(bytes);
    const std::filesystem::path archive = folder / "t.MAF";
    WriteBytes(archive, bytes);

    const ArchiveCheck check = CheckArchive(archive);
    // Member indexes are zero-based: member == 1 is the record the messages call member 2.
    const auto told = std::find_if(check.faults.begin(), check.faults.end(),
                                   [](const ArchiveFault& f) { return f.member == 1; });
    ASSERT_NE(told, check.faults.end());
    EXPECT_EQ(told->message, c.line);

    const std::vector<std::string> losses = SurveyArchive(archive).LossMessages();
    // Member 1 is sound, so the survey must report exactly this one loss.
    EXPECT_EQ(losses, std::vector<std::string>{c.line});

    if (c.diff_tells_it) {
      std::vector<MemberDiff> diffs;
      DiffArchive(archive, {.folder = folder.path(), .naming = {}},
                  [&](const MemberDiff& d) { diffs.push_back(d); });
      ASSERT_EQ(diffs.size(), 2u);
      EXPECT_EQ(diffs[1].result, DiffResult::kDamaged);
      EXPECT_EQ(diffs[1].reason, c.line);

      try {
        // Size and offset are read back from the damaged bytes as raw words and cast to int32, so
        // 0xFFFFFFFB reaches CheckMemberData as -5.
        const TFileNfo member{"b", static_cast<std::int32_t>(ReadLe32(bytes, second + 256)),
                              static_cast<std::int32_t>(ReadLe32(bytes, second + 260))};
        CheckMemberData(member, 1, bytes.size(), archive);
        ADD_FAILURE() << "no error";
      } catch (const DamagedArchiveError& e) {
        // The thrown message must be the one DamagedArchive builds from the archive path and the
        // same line.
        EXPECT_EQ(std::string(e.what()), DamagedArchive(archive, c.line).what());
      }
    }
  }
}

}  // namespace
}  // namespace maf::test
