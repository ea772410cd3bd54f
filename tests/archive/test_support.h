// Small helpers for the tests: a temporary folder per test, whole-file
// reads and writes, and MAF archives built byte by byte without the
// library, so that the library's own encoder is not trusted to test itself.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace maf::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A test with a temporary folder to put source files in.
class FolderTest : public ::testing::Test {
 protected:
  std::filesystem::path Source(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = folder_ / name;
    WriteBytes(path, bytes);
    return path;
  }

  TempFolder folder_;
};

// Names of everything directly inside `folder`, hidden entries included.
inline std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every path below `folder`, relative to it, links not followed.
inline std::set<std::string> Tree(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(entry.path().lexically_relative(folder).string());
  }
  return names;
}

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

}  // namespace maf::test
