// A fresh folder for one fuzz input, removed with what it holds, and
// whole-file reads for the checks.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace maf::fuzz {

class Workspace {
 public:
  Workspace() {
    char pattern[] = "/tmp/maf-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root_ = pattern;
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }

  // Writes `bytes` to the file `name` in the folder and returns its path.
  std::filesystem::path Write(const char* name, std::string_view bytes) const {
    const std::filesystem::path path = root_ / name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path root_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace maf::fuzz
