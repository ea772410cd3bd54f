// The format's limits at their edges: files, offsets and member counts near
// 2 GiB behave alike on 32-bit and 64-bit systems, where size_t and the
// system's file offsets may be narrower than the numbers they meet. The large
// files are sparse, so they cost no disk.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "maf/check.h"
#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/reader.h"
#include "maf/writer.h"
#include "test_support.h"

namespace maf {
namespace {

using test::Le32;
using test::ReadBytes;
using test::Record;
using test::Tree;
using test::WriteBytes;

constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31;
// The most members a directory can hold: the data of one more would start
// beyond the last position a signed 32-bit offset names.
constexpr std::uint32_t kMaxCount = (k2GiB - 1 - 4) / 280;
static_assert(4 + 280 * std::uint64_t{kMaxCount} == 2147483524);
static_assert(4 + 280 * std::uint64_t{kMaxCount + 1} > 0x7fffffff);

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

class LimitsTest : public test::FolderTest {
 protected:
  // A file of `size` bytes: `head`, zeros, and `tail` as its last bytes.
  void MakeSparse(const std::filesystem::path& path, const std::string& head, std::uint64_t size,
                  const std::string& tail = {}) {
    WriteBytes(path, head);
    std::filesystem::resize_file(path, size - tail.size());
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << tail;
    ASSERT_TRUE(out.flush());
    ASSERT_EQ(std::filesystem::file_size(path), size);
  }
};

// An archive as large as the format allows: its last member ends at 2 GiB.
TEST_F(LimitsTest, ArchiveEndingAt2GiBReadsVerifiesAndExtracts) {
  constexpr std::uint32_t kDataStart = 4 + 2 * 280;
  constexpr std::uint32_t kLastOffset = k2GiB - 5;
  const TFileNfo first{"first.bin", static_cast<std::int32_t>(kLastOffset - kDataStart),
                       kDataStart};
  const TFileNfo last{"last.txt", 5, static_cast<std::int32_t>(kLastOffset)};
  const auto archive = folder_ / "full.MAF";
  MakeSparse(archive,
             Le32(2) + Record(first.fn, first.size, kDataStart) + Record(last.fn, 5, kLastOffset),
             k2GiB, "last!");

  ReadArchive(archive);
  EXPECT_EQ(FileCount, 2);
  EXPECT_EQ(FileTable, (std::vector<TFileNfo>{first, last}));

  const ArchiveSummary summary = VerifyArchive(archive);
  EXPECT_EQ(summary.count, 2);
  EXPECT_EQ(summary.data_size, k2GiB - kDataStart);
  EXPECT_EQ(summary.file_size, k2GiB);

  const auto destination = folder_ / "out";
  std::filesystem::create_directory(destination);
  EXPECT_EQ(ExtractMembers(archive, {1}, destination), 1u);
  EXPECT_EQ(test::Listing(destination), (std::set<std::string>{"last.txt"}));
  EXPECT_EQ(ReadBytes(destination / "last.txt"), "last!");
}

// The packer's list measures files as the writer would: the largest member
// the format holds is accepted, anything from 2 GiB on is refused, also
// where the size would wrap to a small number in 32 bits.
TEST_F(LimitsTest, MeasuringFilesAroundTheSizeLimit) {
  const struct {
    const char* name;
    std::uint64_t size;
    bool fits;
  } cases[] = {
      {"largest", k2GiB - 1, true},
      {"two-gib", k2GiB, false},
      {"wraps-to-one", 2 * k2GiB + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder_ / c.name;
    MakeSparse(path, "", c.size);
    if (c.fits) {
      EXPECT_EQ(MeasureFileToPack(path), c.size);
      continue;
    }
    try {
      MeasureFileToPack(path);
      ADD_FAILURE() << "accepted a file of " << c.size << " bytes";
    } catch (const PackError& e) {
      EXPECT_EQ(std::string(e.what()),
                "File " + Quoted(path) + " is too large for a MAF archive (2 GiB or more)");
    }
  }
}

// The packer's list refuses what the writer would refuse, with its message,
// and never waits in a named pipe.
TEST_F(LimitsTest, MeasuringRefusesWhatCannotBePacked) {
#ifdef _WIN32
  // Windows' named pipes live in their own namespace, not in folders.
  const std::filesystem::path pipe =
      L"\\\\.\\pipe\\quorvel-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  struct Closer {
    HANDLE handle;
    ~Closer() { CloseHandle(handle); }
  } closer{server};
#else
  const auto pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
#endif
  try {
    MeasureFileToPack(pipe);
    ADD_FAILURE() << "accepted a named pipe";
  } catch (const PackError& e) {
    EXPECT_EQ(std::string(e.what()), "File " + Quoted(pipe) +
                                         " is a named pipe, not a regular file; only regular "
                                         "files can be packed");
  }
  EXPECT_THROW(MeasureFileToPack(folder_ / "missing"), OpenError);
}

// An archive of `size` bytes, zeros but for `head` at its start and `tail`
// at its end, that takes neither the memory nor the disk of one.
class SparseSource : public ByteSource {
 public:
  SparseSource(std::uint64_t size, std::string head, std::string tail)
      : size_(size), head_(std::move(head)), tail_(std::move(tail)) {}
  std::uint64_t Size() override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (offset >= size_) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    auto* out = static_cast<char*>(buffer);
    std::memset(out, 0, n);
    Overlay(head_, 0, offset, n, out);
    Overlay(tail_, size_ - tail_.size(), offset, n, out);
    return n;
  }

 private:
  // Copies the part of `bytes` (lying at `at`) that falls in [offset, offset + n).
  static void Overlay(const std::string& bytes, std::uint64_t at, std::uint64_t offset,
                      std::size_t n, char* out) {
    const std::uint64_t from = std::max(at, offset);
    const std::uint64_t to = std::min(at + bytes.size(), offset + n);
    if (from < to) {
      std::memcpy(out + (from - offset), bytes.data() + (from - at),
                  static_cast<std::size_t>(to - from));
    }
  }

  std::uint64_t size_;
  std::string head_;
  std::string tail_;
};

// A directory of the most members the format holds is read to its last
// record, which ends 124 bytes short of 2 GiB; one byte less of file and
// the count is refused with the exact numbers.
TEST_F(LimitsTest, DirectoryOfTheMostMembers) {
  constexpr std::uint64_t kDataStart = 4 + 280 * std::uint64_t{kMaxCount};
  const TFileNfo last{"last", 0, static_cast<std::int32_t>(kDataStart)};
  const auto archive = folder_ / "most.MAF";
  SparseSource source(kDataStart, Le32(kMaxCount), Record(last.fn, 0, kDataStart));

  std::uint64_t visited = 0;
  std::uint64_t unexpected = 0;
  TFileNfo final_record;
  ForEachRecord(source, archive, [&](const TFileNfo& record) {
    ++visited;
    if (visited < kMaxCount && record != TFileNfo{}) ++unexpected;
    final_record = record;
  });
  EXPECT_EQ(visited, kMaxCount);
  EXPECT_EQ(unexpected, 0u);
  EXPECT_EQ(final_record, last);

  SparseSource cut(kDataStart - 1, Le32(kMaxCount), "");
  try {
    ForEachRecord(cut, archive, [](const TFileNfo&) {});
    ADD_FAILURE() << "read a directory cut by one byte";
  } catch (const DamagedArchiveError& e) {
    EXPECT_EQ(std::string(e.what()), "Archive " + Quoted(archive) +
                                         " is damaged: its directory of 7669584 members needs "
                                         "2147483524 bytes, but the file has 2147483523");
  }
}

// One member more than the format holds is refused before any source is
// measured or anything is written.
TEST_F(LimitsTest, WriterRefusesOneMemberTooMany) {
  // Short relative names that need no file: the count is checked first.
  const NativePathList list(kMaxCount + std::size_t{1}, std::filesystem::path("a").native());
  try {
    WriteArchiveNative(folder_ / "out.MAF", list);
    ADD_FAILURE() << "accepted " << list.size() << " members";
  } catch (const PackError& e) {
    EXPECT_EQ(std::string(e.what()), "Too many files for one MAF archive: 7669585");
  }
  EXPECT_TRUE(Tree(folder_.path()).empty());
}

}  // namespace
}  // namespace maf
