// Reading a MAF archive's directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"

namespace maf {

// Bytes of an archive: a file, or memory in tests and the fuzzer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() = 0;
  // Reads up to `n` bytes at `offset`; fewer only at the end.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
};

class File;
class FileSource;
namespace detail {
// The open file of a source, for the library's own copies.
File& FileOf(FileSource& source);
}  // namespace detail

// The bytes of an archive file, open for reading.
class FileSource : public ByteSource {
 public:
  // Throws OpenError when the archive cannot be opened.
  explicit FileSource(const std::filesystem::path& path);
  ~FileSource() override;
  std::uint64_t Size() override;
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;

 private:
  friend File& detail::FileOf(FileSource& source);
  std::unique_ptr<File> file_;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;

 private:
  std::string_view bytes_;
};

// Reads the count and every directory record, in a few large reads; member
// data is not read. `archive` names the archive in messages.
// Throws DamagedArchiveError when the file is shorter than 4 bytes, the
// count is negative, or the file is too short for the directory the count
// announces; ReadError when the source delivers fewer bytes than its size
// promised. Nothing is allocated beyond what the file can hold.
std::vector<TFileNfo> ReadDirectory(ByteSource& source, const std::filesystem::path& archive);

// The same, handing each record to `visit` in directory order instead of
// keeping them all: memory does not grow with the number of members.
void ForEachRecord(ByteSource& source, const std::filesystem::path& archive,
                   const std::function<void(const TFileNfo&)>& visit);

// The entry table of the archive last opened with ReadArchive, in directory
// order, and the number of its entries.
extern std::vector<TFileNfo> FileTable;
extern std::int32_t FileCount;

// Reads the directory of the archive at `path` into FileTable and sets
// FileCount. Throws OpenError, ReadError or DamagedArchiveError; on failure
// the table is left empty and FileCount is 0, so that no stale entries of an
// earlier archive remain.
void ReadArchive(const std::filesystem::path& path);

// Where a member's data lies, without its name: 8 bytes a member, for
// work on whole directories whose names are not needed at once.
struct MemberPlace {
  std::int32_t size = 0;
  std::int32_t offset = 0;
};

// The places of every member, in directory order: ReadDirectory without
// the names, throwing as it does.
std::vector<MemberPlace> ReadPlaces(ByteSource& source, const std::filesystem::path& archive);

// The code page of the names of a directory (FileTable, for example),
// guessed from all of them together as DetectCodePage guesses it.
CodePageGuess DetectCodePage(std::span<const TFileNfo> entries);

}  // namespace maf
