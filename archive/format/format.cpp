#include "maf/format.h"

#include <algorithm>
#include <cstring>

namespace maf {

void EncodeInt32(std::int32_t value, unsigned char* out) {
  const auto u = static_cast<std::uint32_t>(value);
  out[0] = static_cast<unsigned char>(u);
  out[1] = static_cast<unsigned char>(u >> 8);
  out[2] = static_cast<unsigned char>(u >> 16);
  out[3] = static_cast<unsigned char>(u >> 24);
}

std::int32_t DecodeInt32(const unsigned char* in) {
  const std::uint32_t u = std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                          (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[3]} << 24);
  return static_cast<std::int32_t>(u);
}

void EncodeRecord(const TFileNfo& record, unsigned char* out) {
  std::memset(out, 0, kRecordSize);
  const std::size_t length = std::min(record.fn.size(), kNameCapacity);
  out[0] = static_cast<unsigned char>(length);
  std::memcpy(out + 1, record.fn.data(), length);
  EncodeInt32(record.size, out + kSizeFieldOffset);
  EncodeInt32(record.offset, out + kOffsetFieldOffset);
}

RecordBytes EncodeRecord(const TFileNfo& record) {
  RecordBytes bytes;
  EncodeRecord(record, bytes.data());
  return bytes;
}

TFileNfo DecodeRecord(const unsigned char* in) {
  TFileNfo record;
  // Made at its length: assign() into the empty string would give a name
  // of 16 to 30 bytes twice the short-string capacity, half as much memory
  // again for a directory of such names.
  record.fn = std::string(reinterpret_cast<const char*>(in + 1), in[0]);
  record.size = DecodeInt32(in + kSizeFieldOffset);
  record.offset = DecodeInt32(in + kOffsetFieldOffset);
  return record;
}

}  // namespace maf
