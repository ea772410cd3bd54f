/*
 * Reads an archive's member count and directory from a byte source, either a file or bytes held in
 * memory. ReadCount checks that the directory the count declares fits in the source before any
 * record is decoded. VisitRecords then reads the records in blocks and hands each decoded record
 * to a visitor. ReadDirectory keeps the records and ForEachRecord streams them. VerifyArchive also
 * checks that each member's data lies inside the file and sums the data sizes, and ReadArchive
 * loads the directory into the globals FileTable and FileCount.
 */
#include "reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codepage.h"
#include "errors.h"
#include "file_io.h"

namespace maf {

FileSource::FileSource(const std::filesystem::path& path)
    : file_(std::make_unique<File>(File::OpenForReading(path, FileRole::kArchive))) {}
FileSource::~FileSource() = default;
std::uint64_t FileSource::Size() { return file_->Size(); }
// The count returned may be short of n; callers compare it with n and treat a shortfall as an
// early end of file.
std::size_t FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  return file_->ReadAt(offset, buffer, n);
}
namespace {

// Records read per call: large reads, bounded memory.
constexpr std::size_t kRecordsPerRead = 4096;

std::string Damaged(const std::filesystem::path& archive, const std::string& why) {
  return "Archive \"" + ExpandedPath(archive) + "\" is damaged: " + why;
}

}  // namespace

std::vector<TFileNfo> FileTable;
std::int32_t FileCount = 0;

// Copies only the part of the n bytes that lies inside the buffer. An offset at or past the end
// gives 0, and a read running past the end is cut short: 10 bytes at offset 95 of 100 give 5.
std::size_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

namespace {

// Checks the count against the file and returns it.
std::int32_t ReadCount(ByteSource& source, const std::filesystem::path& archive) {
  const std::uint64_t file_size = source.Size();
  // A file too short to hold the count is reported as damage, not as a read error.
  if (file_size < kCountSize) {
    throw DamagedArchiveError(Damaged(archive, "it is shorter than 4 bytes"), archive);
  }
  unsigned char count_bytes[kCountSize];
  if (source.ReadAt(0, count_bytes, kCountSize) != kCountSize) throw ReadError(archive);
  const std::int32_t count = DecodeInt32(count_bytes);
  if (count < 0) {
    throw DamagedArchiveError(
        Damaged(archive, "its member count " + std::to_string(count) + " is negative"), archive);
  }
  // The whole directory must fit in the file before a record is read, so a huge count in a short
  // file fails here instead of making ReadDirectory reserve memory for it.
  const std::uint64_t needed = DataStart(static_cast<std::uint64_t>(count));
  if (needed > file_size) {
    throw DamagedArchiveError(
        Damaged(archive, "its directory of " + std::to_string(count) + " members needs " +
                             std::to_string(needed) + " bytes, but the file has " +
                             std::to_string(file_size)),
        archive);
  }
  return count;
}

// Reads the records of a checked count in large blocks.
template <typename Visit>
void VisitRecords(ByteSource& source, const std::filesystem::path& archive, std::int32_t count,
                  Visit&& visit) {
  // A batch is never larger than the count, so a small archive gets a small buffer; 10000 records
  // are read as blocks of 4096, 4096 and 1808.
  const std::size_t batch = std::min<std::size_t>(static_cast<std::size_t>(count), kRecordsPerRead);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[batch * kRecordSize + 1]);
  std::uint64_t position = kCountSize;
  for (std::size_t left = static_cast<std::size_t>(count); left > 0;) {
    const std::size_t records = std::min(left, batch);
    const std::size_t bytes = records * kRecordSize;
    // ReadCount has already shown the file is long enough for every record, so any short read here
    // throws ReadError.
    if (source.ReadAt(position, buffer.get(), bytes) != bytes) throw ReadError(archive);
    for (std::size_t i = 0; i < records; ++i) visit(DecodeRecord(buffer.get() + i * kRecordSize));
    position += bytes;
    left -= records;
  }
}

}  // namespace

std::vector<TFileNfo> ReadDirectory(ByteSource& source, const std::filesystem::path& archive) {
  const std::int32_t count = ReadCount(source, archive);
  std::vector<TFileNfo> entries;
  // The count has been bounded by the file size, so this reservation cannot exceed what the file's
  // directory holds.
  entries.reserve(static_cast<std::size_t>(count));
  VisitRecords(source, archive, count,
               [&](TFileNfo&& record) { entries.push_back(std::move(record)); });
  return entries;
}

void ForEachRecord(ByteSource& source, const std::filesystem::path& archive,
                   const std::function<void(const TFileNfo&)>& visit) {
  VisitRecords(source, archive, ReadCount(source, archive),
               [&](const TFileNfo& record) { visit(record); });
}

void CheckMemberData(const TFileNfo& member, std::uint64_t archive_size,
                     const std::filesystem::path& archive) {
  // Both fields are shown to be non-negative before the sum, so adding two 32-bit values in 64
  // bits cannot overflow. For example, offset 100 with size 50 in a 120-byte file ends at 150 and
  // is rejected.
  if (member.size < 0 || member.offset < 0 ||
      static_cast<std::uint64_t>(member.offset) + static_cast<std::uint64_t>(member.size) >
          archive_size) {
    throw DamagedArchiveError(Damaged(archive, "the data of member \"" + NameToUtf8(member.fn) +
                                                   "\" lies beyond the end of the file"),
                              archive);
  }
}

void ReadArchive(const std::filesystem::path& path) {
  // The globals are emptied first so that, if opening or reading throws, they hold no table rather
  // than the previous archive's.
  FileTable.clear();
  FileCount = 0;
  FileSource source(path);
  std::vector<TFileNfo> entries = ReadDirectory(source, path);
  FileTable = std::move(entries);
  FileCount = static_cast<std::int32_t>(FileTable.size());
}

ArchiveSummary VerifyArchive(ByteSource& source, const std::filesystem::path& archive) {
  // Every record is checked against a file size taken once; data_size adds each member's size as
  // its record states it.
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive);
  ArchiveSummary summary;
  summary.count = static_cast<std::int32_t>(entries.size());
  summary.file_size = source.Size();
  for (const TFileNfo& entry : entries) {
    CheckMemberData(entry, summary.file_size, archive);
    summary.data_size += static_cast<std::uint64_t>(entry.size);
  }
  return summary;
}

ArchiveSummary VerifyArchive(const std::filesystem::path& path) {
  FileSource source(path);
  return VerifyArchive(source, path);
}

}  // namespace maf
