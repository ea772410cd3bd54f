// Reading the directory back, and every way an archive can be damaged.
#include "maf/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maf/check.h"
#include "maf/errors.h"
#include "maf/writer.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Le32;
using test::Member;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Memory sources have no file of their own, so this path only supplies the archive name that every
// expected error message quotes.
const std::filesystem::path kArchive = test::MemoryArchivePath();

// Builds the exact text of a DamagedArchiveError message, so each test can compare a whole message
// rather than a fragment.
std::string Damaged(const std::filesystem::path& archive, const std::string& why) {
  return "Archive \"" + archive.string() + "\" is damaged: " + why;
}

// The first fault of a member whose data runs past the end of the file.
std::string Beyond(const std::string& member, const std::string& span, std::size_t file_size) {
  // The span is inclusive. For example, member 1 ("one", 5 bytes at 844) gives "bytes 844 to 848".
  return Damaged(kArchive, member + ": its data (" + span +
                               ") lies beyond the end of the file, which has " +
                               std::to_string(file_size) + " bytes");
}

// The three members cover three cases: an ordinary one, one with an empty name and no data, and
// one with a longer name. The empty member and the third member both start at byte 849, so two
// members sharing an offset is still sound when one of them holds no bytes.
const std::vector<Member> kMembers = {{"one", "11111"}, {"", ""}, {"third-name", "333"}};

// The outcome of reading `bytes`: the entries, or the error's message.
struct Outcome {
  std::vector<TFileNfo> entries;
  std::string error;  // empty when the directory was read
};

// Only DamagedArchiveError is turned into an Outcome. Any other exception escapes and fails the
// test, which is how these tests show that damage is always reported through that type.
Outcome ReadFromMemory(std::string_view bytes) {
  MemorySource source(bytes);
  try {
    return {ReadDirectory(source, kArchive), {}};
  } catch (const DamagedArchiveError& e) {
    return {{}, e.what()};
  }
}

// Success is encoded as "sound count data_size file_size", so one string comparison covers both a
// good archive and any fault message.
std::string VerifyInMemory(std::string_view bytes) {
  MemorySource source(bytes);
  try {
    const ArchiveSummary summary = VerifyArchive(source, kArchive);
    return "sound " + std::to_string(summary.count) + " " + std::to_string(summary.data_size) +
           " " + std::to_string(summary.file_size);
  } catch (const DamagedArchiveError& e) {
    return e.what();
  }
}

std::vector<TFileNfo> ExpectedEntries() {
  // With three records, data starts at 4 + 3 * 280 = 844. "one" takes 844 to 848, and both the
  // empty member and "third-name" start at 849.
  return {{"one", 5, 844}, {"", 0, 849}, {"third-name", 3, 849}};
}

TEST(ReadDirectoryTest, ReadsASoundArchiveFromMemory) {
  const std::string bytes = BuildArchive(kMembers);
  // The file is 844 bytes of count and directory plus 5 + 0 + 3 data bytes, which gives 852 and
  // the summary's data_size of 8.
  ASSERT_EQ(bytes.size(), 852u);
  EXPECT_EQ(ReadFromMemory(bytes).entries, ExpectedEntries());
  EXPECT_EQ(VerifyInMemory(bytes), "sound 3 8 852");
  // Four zero bytes are a count of 0 with no directory and no data, which is the smallest sound
  // archive.
  EXPECT_EQ(VerifyInMemory(std::string(4, '\0')), "sound 0 0 4");
}

// Every prefix of a small archive: a clear error or a sound listing.
TEST(ReadDirectoryTest, EveryCutLength) {
  const std::string full = BuildArchive(kMembers);
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string_view bytes(full.data(), cut);
    const Outcome outcome = ReadFromMemory(bytes);
    const std::string verdict = VerifyInMemory(bytes);
    // Below 4 bytes even the count cannot be read.
    if (cut < 4) {
      EXPECT_EQ(outcome.error, Damaged(kArchive, "it is shorter than 4 bytes"));
      EXPECT_EQ(verdict, outcome.error);
    } else if (cut < 844) {
      EXPECT_EQ(outcome.error,
                Damaged(kArchive, "its directory of 3 members needs 844 bytes, but the file has " +
                                      std::to_string(cut)));
      EXPECT_EQ(verdict, outcome.error);
    } else {
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.entries, ExpectedEntries()) << "the listing needs no member data";
      // Between 844 and 848, the data of member 1 is cut. Verification reports only that first
      // fault, with the span it needed.
      if (cut < 849) {
        EXPECT_EQ(verdict, Beyond("member 1 \"one\"", "bytes 844 to 848", cut));
      } else if (cut < 852) {
        EXPECT_EQ(verdict, Beyond("member 3 \"third-name\"", "bytes 849 to 851", cut));
      } else {
        EXPECT_EQ(verdict, "sound 3 8 852");
      }
    }
  }
}

// One changed field of a sound archive, and what reading and checking say.
struct CorruptionCase {
  const char* label;
  // Each case overwrites four bytes at this position with Le32(value), leaving the rest of the
  // sound 852-byte archive unchanged.
  std::size_t position;  // where the four bytes go
  std::uint32_t value;
  const char* read_error;   // null: the directory reads
  const char* first_fault;  // null: the archive is sound
};

// Records are 280 bytes each after the 4-byte count. The cases write the size at record + 256 and
// the offset at record + 260.
constexpr std::size_t kRecord0 = 4, kRecord1 = 4 + 280, kRecord2 = 4 + 560;

// Count cases: 4 members need 4 + 4 * 280 = 1124 bytes. 0x7FFFFFFF members need 601295421164
// bytes, which only fits in 64-bit arithmetic. A count of 0 leaves the 848 bytes after the count
// unclaimed. A count of 2 puts data at 564, so the unused third record becomes a 280-byte gap
// before 844. Verification walks members in directory order: with member 2 moved to 852, member 1
// ends before 849, which leaves a 3-byte gap. An empty member at 852 is allowed, while 853 is past
// the end. OffsetMaximum's span ends at 2147483649, beyond the int32 range.
const CorruptionCase kCorruptions[] = {
    {"CountMinusOne", 0, 0xFFFFFFFF, "its member count -1 is negative", nullptr},
    {"CountMinimum", 0, 0x80000000, "its member count -2147483648 is negative", nullptr},
    {"CountOneTooMany", 0, 4, "its directory of 4 members needs 1124 bytes, but the file has 852",
     nullptr},
    {"CountMaximum", 0, 0x7FFFFFFF,
     "its directory of 2147483647 members needs 601295421164 bytes, but the file has 852", nullptr},
    {"CountZero", 0, 0, nullptr, "848 bytes follow the count and directory"},
    {"CountOneFewer", 0, 2, nullptr,
     "there is a gap of 280 bytes before the data of member 1 \"one\", which starts at byte 844"},
    {"SizeNegative", kRecord0 + 256, 0xFFFFFFFF, nullptr,
     "member 1 \"one\": its size is negative (-1)"},
    {"SizeMinimum", kRecord0 + 256, 0x80000000, nullptr,
     "member 1 \"one\": its size is negative (-2147483648)"},
    {"SizeOneTooLarge", kRecord2 + 256, 4, nullptr,
     "member 3 \"third-name\": its data (bytes 849 to 852) lies beyond the end of the file, which "
     "has 852 bytes"},
    {"SizeMaximum", kRecord2 + 256, 0x7FFFFFFF, nullptr,
     "member 3 \"third-name\": its data (bytes 849 to 2147484495) lies beyond the end of the file, "
     "which has 852 bytes"},
    {"OffsetNegative", kRecord0 + 260, 0xFFFFFFFF, nullptr,
     "member 1 \"one\": its offset is negative (-1)"},
    {"OffsetMaximum", kRecord2 + 260, 0x7FFFFFFF, nullptr,
     "member 3 \"third-name\": its data (bytes 2147483647 to 2147483649) lies beyond the end of "
     "the file, which has 852 bytes"},
    {"EmptyMemberAtTheEnd", kRecord1 + 260, 852, nullptr,
     "there is a gap of 3 bytes before the data of member 2 \"\", which starts at byte 852"},
    {"EmptyMemberPastTheEnd", kRecord1 + 260, 853, nullptr,
     "member 2 \"\": its data (0 bytes at byte 853) lies beyond the end of the file, which has 852 "
     "bytes"},
    {"OffsetIntoTheDirectory", kRecord2 + 260, 0, nullptr,
     "member 3 \"third-name\": its data (bytes 0 to 2) lies inside the count and directory (bytes "
     "0 to 843)"},
    {"NameLengthZero", kRecord0, 0, nullptr, nullptr},
};

// Each case starts from a fresh archive, so only one field is ever damaged at a time.
TEST(ReadDirectoryTest, CorruptedFields) {
  for (const CorruptionCase& c : kCorruptions) {
    SCOPED_TRACE(c.label);
    std::string bytes = BuildArchive(kMembers);
    bytes.replace(c.position, 4, Le32(c.value));
    const Outcome outcome = ReadFromMemory(bytes);
    const std::string verdict = VerifyInMemory(bytes);
    if (c.read_error != nullptr) {
      // When the directory itself cannot be read, verification must fail with exactly the same
      // message.
      EXPECT_EQ(outcome.error, Damaged(kArchive, c.read_error));
      EXPECT_EQ(verdict, outcome.error);
      continue;
    }
    ASSERT_EQ(outcome.error, "");
    // The count field alone decides the number of records. CountZero lists 0 entries,
    // CountOneFewer lists 2, and changes elsewhere keep 3.
    EXPECT_EQ(outcome.entries.size(), c.position == 0 ? c.value : 3u)
        << "the count decides how many records are read";
    if (c.first_fault != nullptr) {
      EXPECT_EQ(verdict, Damaged(kArchive, c.first_fault));
    } else {
      // For a sound result only the prefix is compared, since the counts and sizes in the summary
      // depend on the case.
      EXPECT_EQ(verdict.substr(0, 6), "sound ");
    }
  }
}

// Any single byte of the count and directory set to any of a few values:
// a listing or a DamagedArchiveError, never another failure.
TEST(ReadDirectoryTest, NoByteOfTheDirectoryBreaksTheReader) {
  const std::string full = BuildArchive(kMembers);
  // Covers 844 directory positions times 5 byte values, 4220 archives in all. The loop checks the
  // exception type, the bound on data_size, and that CheckArchive agrees with VerifyArchive.
  for (std::size_t position = 0; position < 844; ++position) {
    for (const char value : {'\x00', '\x01', '\x7F', '\x80', '\xFF'}) {
      std::string bytes = full;
      bytes[position] = value;
      MemorySource source(bytes);
      bool verified = false;
      try {
        const ArchiveSummary summary = VerifyArchive(source, kArchive);
        // However the directory is garbled, a sound summary never claims more data than the file
        // holds.
        EXPECT_LE(summary.data_size, bytes.size());
        verified = true;
      } catch (const DamagedArchiveError&) {
      } catch (const std::exception& e) {
        ADD_FAILURE() << "byte " << position << ": " << e.what();
      }
      const ArchiveCheck check = CheckArchive(source, kArchive);
      // CheckArchive collects faults instead of throwing. It must call the archive sound exactly
      // when VerifyArchive returned a summary.
      EXPECT_EQ(check.sound(), verified) << "byte " << position;
      for (const ArchiveFault& fault : check.faults) {
        // Fault messages must stay on one line, even when a garbled name byte is part of the
        // message.
        EXPECT_EQ(fault.message.find_first_of("\n\r"), std::string::npos) << fault.message;
      }
    }
  }
}

// A source whose size promises more than it delivers.
class ShortSource : public ByteSource {
 public:
  // Size reports the claimed length, but reads return only the bytes actually held. A size check
  // therefore passes and the shortfall appears only when the bytes are read.
  ShortSource(std::string bytes, std::uint64_t claimed)
      : bytes_(std::move(bytes)), claimed_(claimed) {}
  std::uint64_t Size() override { return claimed_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    // A fresh MemorySource is built for each read. It holds no position, so every read is served
    // by offset alone.
    return MemorySource(bytes_).ReadAt(offset, buffer, n);
  }

 private:
  std::string bytes_;
  std::uint64_t claimed_;
};

TEST(ReadDirectoryTest, ShortReadIsAStreamReadError) {
  const std::string full = BuildArchive(kMembers);
  // The cuts fall before the count ends (0, 2), right after it (4), inside a record (300) and one
  // byte short of the directory (843).
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{300}, std::size_t{843}}) {
    ShortSource source(full.substr(0, cut), full.size());
    try {
      ReadDirectory(source, kArchive);
      ADD_FAILURE() << "no error at " << cut;
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
      EXPECT_EQ(e.path(), kArchive);
      // The exception text stays "Stream read error", and UserMessage adds the file name and the
      // reason.
      EXPECT_EQ(UserMessage(e), "Cannot read file \"" + test::Text(kArchive) +
                                    "\". It ended before the bytes expected");
    }
  }
}

// The windows show a read error as it always read; maf names the file and
// the system's reason, which the error keeps.
TEST(ReadDirectoryTest, ReadErrorKeepsTheSystemsReason) {
#ifdef _WIN32
  constexpr int kIoError = ERROR_READ_FAULT;
#else
  constexpr int kIoError = EIO;
#endif
  // The error is built directly from a path and a system code, so this checks only how it stores
  // and formats them.
  const ReadError error(kArchive, kIoError);
  EXPECT_STREQ(error.what(), "Stream read error");
  EXPECT_EQ(error.system_error(), kIoError);
  EXPECT_EQ(UserMessage(error),
            "Cannot read file \"" + test::Text(kArchive) + "\". " + SystemErrorText(kIoError));
#ifndef _WIN32
  // On POSIX systems the text comes from the system's description of EIO.
  EXPECT_EQ(SystemErrorText(EIO), "Input/output error");
#endif
}

class ReadArchiveTest : public test::FolderTest {};

TEST_F(ReadArchiveTest, ReadsWhatTheWriterWroteInOrder) {
  const auto a = Source("a.txt", std::string(512, 'a'));
  const auto b = Source("b.txt", "");
  const auto c = Source("c.txt", "ccc");
  // A repeated source is written again with its own data each time. In five.MAF, data starts at 4
  // + 5 * 280 = 1404: the first "a" takes 1404 to 1915, and the second "a" sits at 1919.
  WriteArchive(folder_ / "five.MAF", {a, b, c, a, b});
  WriteArchive(folder_ / "two.MAF", {c, a});

  ReadArchive(folder_ / "five.MAF");
  ASSERT_EQ(FileCount, 5);
  const std::vector<TFileNfo> five = {{a.string(), 512, 1404},
                                      {b.string(), 0, 1916},
                                      {c.string(), 3, 1916},
                                      {a.string(), 512, 1919},
                                      {b.string(), 0, 2431}};
  EXPECT_EQ(FileTable, five);

  // A shorter archive after a longer one leaves nothing of the first.
  ReadArchive(folder_ / "two.MAF");
  EXPECT_EQ(FileCount, 2);
  // two.MAF has 2 records, so its data starts at 4 + 2 * 280 = 564. FileTable and FileCount are
  // replaced, not appended to.
  EXPECT_EQ(FileTable, (std::vector<TFileNfo>{{c.string(), 3, 564}, {a.string(), 512, 567}}));

  WriteArchive(folder_ / "none.MAF", {});
  ReadArchive(folder_ / "none.MAF");
  EXPECT_EQ(FileCount, 0);
  EXPECT_TRUE(FileTable.empty());
}

TEST_F(ReadArchiveTest, FailuresLeaveTheTableEmpty) {
  const auto a = Source("a.txt", "aaa");
  WriteArchive(folder_ / "good.MAF", {a, a});
  const std::string good = ReadBytes(folder_ / "good.MAF");
  WriteBytes(folder_ / "short.MAF", "\x01\x00");
  // 0xFFFFFFFE reads as the count -2. The 600 zero bytes after it show the sign is rejected before
  // any size check.
  WriteBytes(folder_ / "negative.MAF", Le32(0xFFFFFFFE) + std::string(600, '\0'));
  // Two records need 564 bytes, so cutting at 563 leaves the directory one byte short.
  WriteBytes(folder_ / "cut.MAF", good.substr(0, 4 + 280 + 279));
  std::filesystem::create_directory(folder_ / "folder.MAF");

  struct Case {
    const char* file;
    std::string message;
  };
  const auto path = [&](const char* file) { return (folder_ / file).string(); };
  const Case cases[] = {
      {"missing.MAF",
       "Cannot open file \"" + path("missing.MAF") + "\". " + test::NoSuchFileText()},
      {"folder.MAF", "Cannot open file \"" + path("folder.MAF") + "\". " + test::IsAFolderText()},
      {"short.MAF", Damaged(path("short.MAF"), "it is shorter than 4 bytes")},
      {"negative.MAF", Damaged(path("negative.MAF"), "its member count -2 is negative")},
      {"cut.MAF", Damaged(path("cut.MAF"),
                          "its directory of 2 members needs 564 bytes, but the file has 563")},
  };
  for (const Case& c : cases) {
    // The good archive is reloaded before every case, so each failure must clear a table that
    // actually holds 2 entries.
    ReadArchive(folder_ / "good.MAF");
    ASSERT_EQ(FileCount, 2);
    try {
      ReadArchive(folder_ / c.file);
      ADD_FAILURE() << c.file << ": no error";
    } catch (const OpenError& e) {
      EXPECT_EQ(e.what(), c.message);
    } catch (const DamagedArchiveError& e) {
      EXPECT_EQ(e.what(), c.message);
      // A damaged-archive error keeps the path it was given, joined from the folder and the file
      // name.
      EXPECT_EQ(e.path(), folder_ / c.file);
    }
    EXPECT_EQ(FileCount, 0) << c.file;
    EXPECT_TRUE(FileTable.empty()) << c.file;
  }
}

TEST_F(ReadArchiveTest, MessagesNameTheAbsolutePath) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directory(folder_ / "sub");
  std::filesystem::current_path(folder_ / "sub");
  std::string message;
  try {
    ReadArchive("../sub/./missing.MAF");
  } catch (const OpenError& e) {
    message = e.what();
  }
  // The working directory is restored before the check, so a failed comparison cannot leave later
  // tests running in "sub".
  std::filesystem::current_path(previous);
  // The relative path with ".." and "." appears in the message as the absolute, normalized path.
  EXPECT_EQ(message, "Cannot open file \"" + (folder_ / "sub" / "missing.MAF").string() + "\". " +
                         test::NoSuchFileText());
}

// The table has no fixed limit.
TEST_F(ReadArchiveTest, MoreThanTenThousandEntries) {
  constexpr int kCount = 10001;
  const auto a = Source("a", "x");
  WriteArchive(folder_ / "many.MAF", PathList(kCount, a));
  ReadArchive(folder_ / "many.MAF");
  ASSERT_EQ(FileCount, kCount);
  ASSERT_EQ(FileTable.size(), static_cast<std::size_t>(kCount));
  // Data starts at 4 + 280 * 10001 = 2800284. Each 1-byte member follows the last, so the file is
  // 2810285 bytes.
  const std::int32_t data_start = 4 + 280 * kCount;
  // Records are written and read in batches: every one must be in place.
  int wrong = 0;
  // The loop counts mismatches rather than asserting per entry, so a bad batch gives one failure
  // instead of thousands.
  for (int i = 0; i < kCount; ++i) {
    if (FileTable[i] != TFileNfo{a.string(), 1, data_start + i}) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(FileTable.back(), (TFileNfo{a.string(), 1, data_start + kCount - 1}));

  const ArchiveSummary summary = VerifyArchive(folder_ / "many.MAF");
  EXPECT_EQ(summary.count, kCount);
  EXPECT_EQ(summary.data_size, static_cast<std::uint64_t>(kCount));
  EXPECT_EQ(summary.file_size, static_cast<std::uint64_t>(data_start + kCount));
}

}  // namespace
}  // namespace maf
