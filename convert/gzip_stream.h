// Private to quorvel_convert: the data of a gzip file, inflated by zlib,
// whose checksum and length are checked at the end of each member.
// libarchive's own gzip reader does not check them, so a gzip file with
// damaged stored blocks would read as other bytes without an error.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "maf/reader.h"

namespace maf {

class GzipStream {
 public:
  // Reads `source` (named `name` in messages) from its start.
  GzipStream(ByteSource& source, const std::filesystem::path& name);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // True when `source` begins as a gzip file does.
  static bool IsGzip(ByteSource& source);

  // Up to `n` inflated bytes; 0 only at the end of the last member, once
  // its checksum and length have been checked. Members that follow one
  // another are read as one stream, as gzip reads them; bytes after the
  // last member that do not begin another are ignored. Throws
  // ForeignArchiveError naming the file when the data is damaged or ends
  // early; errors of `source` pass through.
  std::size_t Read(char* out, std::size_t n);

  // Reads whatever is left, so that the last member's checksum is checked
  // even when the archive inside ended before it. Throws as Read does.
  void ReadToEnd();

 private:
  // At least `n` bytes of input at hand (fewer than a read block); false
  // when the source ends first.
  bool Gather(std::size_t n);
  // After the end of a member: true when another one follows.
  bool StartNextMember();

  ByteSource& source_;
  const std::filesystem::path& name_;
  std::uint64_t position_ = 0;
  std::unique_ptr<unsigned char[]> input_;
  z_stream z_{};
  bool ended_ = false;
};

}  // namespace maf
