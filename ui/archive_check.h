// What testing an archive finds: the archive's summary and every fault,
// each naming the member it concerns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reader.h"

namespace ui {

struct ArchiveFault {
  std::int64_t member = -1;  // position in the directory; -1: the whole archive
  std::string message;       // one UTF-8 line naming the member and the fault
};

struct ArchiveCheck {
  maf::ArchiveSummary summary;
  std::vector<ArchiveFault> faults;
  bool sound() const { return faults.empty(); }
};

// Tests the archive at `path` with the library's verification. Throws
// OpenError or ReadError when it cannot be read at all; damage is reported
// as faults.
ArchiveCheck CheckArchive(const std::filesystem::path& path);

}  // namespace ui
