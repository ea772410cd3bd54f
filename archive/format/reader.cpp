/*
 * Reads an archive's count and directory from a ByteSource, which is either a file (FileSource) or
 * a buffer in memory (MemorySource). ReadShape compares the count with the file's size. ReadCount
 * turns any fault it finds into DamagedArchive. ReadDirectory, ReadPlaces and ForEachRecord then
 * stream the records through VisitRecordBytes. ReadArchive stores a whole directory in the globals
 * FileTable and FileCount.
 */
#include "maf/reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "format/directory_scan.h"
#include "format/fault_texts.h"
#include "maf/errors.h"
#include "system/file_io.h"

namespace maf {

FileSource::FileSource(const std::filesystem::path& path)
    : file_(std::make_unique<File>(File::OpenForReading(path, FileRole::kArchive))) {}
FileSource::~FileSource() = default;
namespace detail {
File& FileOf(FileSource& source) { return *source.file_; }
}  // namespace detail

std::uint64_t FileSource::Size() { return file_->Size(); }
std::size_t FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  return file_->ReadAt(offset, buffer, n);
}

std::vector<TFileNfo> FileTable;
std::int32_t FileCount = 0;

std::size_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  // An offset at or past the end reads 0 bytes. Otherwise the read is cut at the end of the
  // buffer, and callers compare the count returned with the count they asked for.
  if (offset >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

namespace detail {

DirectoryShape ReadShape(ByteSource& source, const std::filesystem::path& archive) {
  DirectoryShape shape;
  shape.file_size = source.Size();
  // Too small to hold a count: the fault is set, and count stays 0 with has_records false.
  if (shape.file_size < kCountSize) {
    shape.fault = ShortFileReason();
    return shape;
  }
  unsigned char count_bytes[kCountSize];
  // The size promised these bytes, so a short read here is a ReadError, not damage to the archive.
  if (source.ReadAt(0, count_bytes, kCountSize) != kCountSize) throw ReadError(archive);
  shape.count = DecodeInt32(count_bytes);
  if (shape.count < 0) {
    shape.fault = NegativeCountReason(shape.count);
    return shape;
  }
  shape.has_records = true;
  const std::uint64_t needed = DataStart(static_cast<std::uint64_t>(shape.count));
  // Only records the file holds wholly are counted. If the count says 5 but only 3 records fit
  // after the count, whole_records is 3 and the fault below is set too.
  shape.whole_records = static_cast<std::size_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(shape.count), (shape.file_size - kCountSize) / kRecordSize));
  if (needed > shape.file_size) {
    shape.fault = ShortDirectoryReason(shape.count, needed, shape.file_size);
  }
  return shape;
}

}  // namespace detail

namespace {

// The count of a directory that the file holds wholly; throws
// DamagedArchiveError otherwise.
std::size_t ReadCount(ByteSource& source, const std::filesystem::path& archive) {
  const detail::DirectoryShape shape = detail::ReadShape(source, archive);
  // Any fault throws, so the value returned always equals the stored count and fits inside the
  // file.
  if (!shape.fault.empty()) throw DamagedArchive(archive, shape.fault);
  return shape.whole_records;
}

}  // namespace

std::vector<TFileNfo> ReadDirectory(ByteSource& source, const std::filesystem::path& archive) {
  const std::size_t count = ReadCount(source, archive);
  std::vector<TFileNfo> entries;
  entries.reserve(count);
  detail::VisitRecordBytes(source, archive, count, [&](const unsigned char* record) {
    entries.push_back(DecodeRecord(record));
  });
  return entries;
}

std::vector<MemberPlace> ReadPlaces(ByteSource& source, const std::filesystem::path& archive) {
  const std::size_t count = ReadCount(source, archive);
  std::vector<MemberPlace> places;
  places.reserve(count);
  detail::VisitRecordBytes(source, archive, count, [&](const unsigned char* record) {
    places.push_back(
        {DecodeInt32(record + kSizeFieldOffset), DecodeInt32(record + kOffsetFieldOffset)});
  });
  return places;
}

void ForEachRecord(ByteSource& source, const std::filesystem::path& archive,
                   const std::function<void(const TFileNfo&)>& visit) {
  detail::VisitRecordBytes(source, archive, ReadCount(source, archive),
                           [&](const unsigned char* record) { visit(DecodeRecord(record)); });
}

void ReadArchive(const std::filesystem::path& path) {
  // The globals are emptied before anything that can throw. They are filled only after the whole
  // directory has been read, so a failed read leaves them empty.
  FileTable.clear();
  FileCount = 0;
  FileSource source(path);
  std::vector<TFileNfo> entries = ReadDirectory(source, path);
  FileTable = std::move(entries);
  FileCount = static_cast<std::int32_t>(FileTable.size());
}

// The detector reads no more than its first few megabytes of names.
constexpr std::size_t kMaxNamesToDetect = std::size_t{4} << 20;

// Names are collected as views into `entries`, each counting its length plus 1. Collection stops
// once the total reaches kMaxNamesToDetect, and the name that crosses the limit is still included.
CodePageGuess DetectCodePage(std::span<const TFileNfo> entries) {
  std::vector<std::string_view> names;
  std::size_t bytes = 0;
  for (const TFileNfo& entry : entries) {
    if (bytes >= kMaxNamesToDetect) break;
    names.push_back(entry.fn);
    bytes += entry.fn.size() + 1;
  }
  return DetectCodePage(names);
}

}  // namespace maf
