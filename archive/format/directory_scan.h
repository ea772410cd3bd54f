// Private to the archive library: reading a directory's count and records,
// shared by the reader and the checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "maf/errors.h"
#include "maf/format.h"
#include "maf/reader.h"

namespace maf::detail {

// What the count and the file's size say about the directory.
struct DirectoryShape {
  std::uint64_t file_size = 0;
  std::int32_t count = 0;         // as stored; 0 when the file holds no count
  std::size_t whole_records = 0;  // records the file holds wholly, at most `count`
  bool has_records = false;       // false: no count or a negative one, nothing to read
  std::string fault;              // why the directory is damaged; empty when it is whole
};

// Reads the count. Throws ReadError when the source delivers fewer bytes
// than its size promised.
DirectoryShape ReadShape(ByteSource& source, const std::filesystem::path& archive);

// Records read per call: large reads, bounded memory.
inline constexpr std::size_t kRecordsPerRead = 4096;

// Hands the bytes of records 0 to `records` - 1 to `visit` (a pointer to
// kRecordSize bytes each), reading them in large blocks. Throws ReadError
// on a short read.
template <typename Visit>
void VisitRecordBytes(ByteSource& source, const std::filesystem::path& archive, std::size_t records,
                      Visit&& visit) {
  if (records == 0) return;
  const std::size_t batch = std::min(records, kRecordsPerRead);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[batch * kRecordSize]);
  std::uint64_t position = kCountSize;
  for (std::size_t left = records; left > 0;) {
    const std::size_t n = std::min(left, batch);
    const std::size_t bytes = n * kRecordSize;
    if (source.ReadAt(position, buffer.get(), bytes) != bytes) throw ReadError(archive);
    for (std::size_t i = 0; i < n; ++i) visit(buffer.get() + i * kRecordSize);
    position += bytes;
    left -= n;
  }
}

}  // namespace maf::detail
