// Shared pieces of the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "maf/errors.h"

namespace maf::fuzz {

// Runs `body`; the library's own failures are the expected outcome of
// hostile input. Anything else is a fault worth stopping for.
template <typename Body>
void ExpectOnlyArchiveErrors(Body&& body) {
  try {
    body();
  } catch (const ArchiveError&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    std::abort();
  }
}

// Where a fuzz target makes its files: a file system in memory where the
// system has one, since every edit flushes its archive to the disk, which
// would otherwise bound the runs a second.
inline std::filesystem::path ScratchFolder() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// A new folder of its own for one run, removed with everything in it when
// the run ends.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern = (ScratchFolder() / "maf-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A run folder with whole-file writes and reads for the checks.
class Workspace {
 public:
  const std::filesystem::path& root() const { return run_.path(); }

  // Writes `bytes` to the file `name` in the folder and returns its path.
  std::filesystem::path Write(const char* name, std::string_view bytes) const {
    const std::filesystem::path path = root() / name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  RunFolder run_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace maf::fuzz
