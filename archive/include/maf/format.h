// Layout of a MAF archive: a signed 32-bit member count, a directory of fixed
// 280-byte records, then the members' data back to back. All integers are
// little-endian. This header is the one place that knows the numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "maf/codepage.h"

namespace maf {

inline constexpr std::size_t kCountSize = 4;
inline constexpr std::size_t kNameCapacity = kMaxNameBytes;
inline constexpr std::size_t kNameFieldSize = 1 + kNameCapacity;  // length byte + text
inline constexpr std::size_t kSizeFieldSize = 4;
inline constexpr std::size_t kOffsetFieldSize = 4;
inline constexpr std::size_t kReservedSize = 16;  // four 32-bit words, written as zero
inline constexpr std::size_t kRecordSize =
    kNameFieldSize + kSizeFieldSize + kOffsetFieldSize + kReservedSize;
static_assert(kRecordSize == 280);

inline constexpr std::size_t kSizeFieldOffset = kNameFieldSize;                        // 256
inline constexpr std::size_t kOffsetFieldOffset = kSizeFieldOffset + kSizeFieldSize;   // 260
inline constexpr std::size_t kReservedOffset = kOffsetFieldOffset + kOffsetFieldSize;  // 264

// Sizes and offsets are signed 32-bit: no byte of member data may lie at or
// beyond this position.
inline constexpr std::uint64_t kMaxArchiveDataEnd = std::uint64_t{1} << 31;
inline constexpr std::int32_t kMaxInt32 = 0x7fffffff;

// Position of the first data byte of an archive with `count` members.
constexpr std::uint64_t DataStart(std::uint64_t count) { return kCountSize + kRecordSize * count; }

// One directory record. `fn` holds the L significant name bytes (code-page
// text, at most 255 bytes); the bytes of the field beyond L are written as
// zero and never read.
struct TFileNfo {
  std::string fn;
  std::int32_t size = 0;
  std::int32_t offset = 0;

  bool operator==(const TFileNfo&) const = default;
};

using RecordBytes = std::array<unsigned char, kRecordSize>;

void EncodeInt32(std::int32_t value, unsigned char* out);
std::int32_t DecodeInt32(const unsigned char* in);

// Writes exactly kRecordSize bytes. A name longer than 255 bytes is cut to 255.
RecordBytes EncodeRecord(const TFileNfo& record);
void EncodeRecord(const TFileNfo& record, unsigned char* out);

// Reads one record from exactly kRecordSize bytes; the reserved words are ignored.
TFileNfo DecodeRecord(const unsigned char* in);

}  // namespace maf
