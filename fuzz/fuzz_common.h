// Shared pieces of the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "errors.h"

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

}  // namespace maf::fuzz
