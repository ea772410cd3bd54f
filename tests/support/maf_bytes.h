// MAF archives built byte by byte, without the library, so that the
// library's own encoder is never trusted to test itself. Shared by every
// test program (library, maf, windows, Windows builds): plain C++, no
// test framework and no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace maf::test {

inline std::string Le32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::uint32_t ReadLe32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// One 280-byte directory record: length byte, 255 bytes of name field
// (the name, then zeros), size, offset and 16 zero bytes.
inline std::string Record(std::string_view name, std::uint32_t size, std::uint32_t offset) {
  if (name.size() > 255) throw std::invalid_argument("name longer than 255 bytes");
  std::string out(1, static_cast<char>(name.size()));
  out += name;
  out.append(255 - name.size(), '\0');
  out += Le32(size);
  out += Le32(offset);
  out.append(16, '\0');
  return out;
}

struct Member {
  std::string name;  // stored bytes, as they go into the record
  std::string data;
};

// A sound archive of `members`, in order.
inline std::string BuildArchive(const std::vector<Member>& members) {
  std::string out = Le32(static_cast<std::uint32_t>(members.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(4 + 280 * members.size());
  for (const Member& m : members) {
    out += Record(m.name, static_cast<std::uint32_t>(m.data.size()), offset);
    offset += static_cast<std::uint32_t>(m.data.size());
  }
  for (const Member& m : members) out += m.data;
  return out;
}

// The stored name of record `i` of a whole archive.
inline std::string StoredName(std::string_view archive, std::size_t i) {
  const std::size_t at = 4 + 280 * i;
  return std::string(archive.substr(at + 1, static_cast<unsigned char>(archive.at(at))));
}

// A directory of any records, sound or not, followed by `data`: for
// archives damaged on purpose.
struct RawRecord {
  std::string name;  // stored bytes
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};
inline std::string ArchiveOfRecords(const std::vector<RawRecord>& records, std::string_view data) {
  std::string out = Le32(static_cast<std::uint32_t>(records.size()));
  for (const RawRecord& r : records) out += Record(r.name, r.size, r.offset);
  out += data;
  return out;
}

}  // namespace maf::test
