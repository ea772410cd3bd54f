// ZIP archives of stored (uncompressed) files written byte by byte, so
// that tests choose exactly how each name is encoded and marked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maf::test {

struct ZipFile {
  std::string name;  // the bytes of the name, as stored
  std::string data;
  bool utf8 = false;  // general-purpose flag bit 11: the name is UTF-8
};

inline std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Local headers with the data, the central directory, and its end record.
inline std::string BuildZip(const std::vector<ZipFile>& files) {
  std::string out;
  std::string central;
  for (const ZipFile& file : files) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(file.data.size());
    const std::uint32_t flags = file.utf8 ? 0x0800 : 0;
    // Version needed, flags, method (stored), time, date (1980-01-01),
    // CRC-32, both sizes, name length, extra length.
    std::string common;
    PutLe(common, 20, 2);
    PutLe(common, flags, 2);
    PutLe(common, 0, 2);
    PutLe(common, 0, 2);
    PutLe(common, 0x21, 2);
    PutLe(common, Crc32(file.data), 4);
    PutLe(common, size, 4);
    PutLe(common, size, 4);
    PutLe(common, static_cast<std::uint32_t>(file.name.size()), 2);
    PutLe(common, 0, 2);
    out += "PK\x03\x04" + common + file.name + file.data;
    central += "PK\x01\x02";
    PutLe(central, 20, 2);  // version made by
    central += common;
    PutLe(central, 0, 2);  // comment length
    PutLe(central, 0, 2);  // disk
    PutLe(central, 0, 2);  // internal attributes
    PutLe(central, 0, 4);  // external attributes
    PutLe(central, offset, 4);
    central += file.name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  out += "PK\x05\x06";
  PutLe(out, 0, 2);
  PutLe(out, 0, 2);
  PutLe(out, static_cast<std::uint32_t>(files.size()), 2);
  PutLe(out, static_cast<std::uint32_t>(files.size()), 2);
  PutLe(out, static_cast<std::uint32_t>(central.size()), 4);
  PutLe(out, central_offset, 4);
  PutLe(out, 0, 2);
  return out;
}

}  // namespace maf::test
