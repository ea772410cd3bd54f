#include "archive_check.h"

#include "errors.h"

namespace ui {

ArchiveCheck CheckArchive(const std::filesystem::path& path) {
  // The library stops at the first fault it finds.
  ArchiveCheck check;
  try {
    check.summary = maf::VerifyArchive(path);
  } catch (const maf::DamagedArchiveError& error) {
    check.faults.push_back({-1, error.what()});
  }
  return check;
}

}  // namespace ui
