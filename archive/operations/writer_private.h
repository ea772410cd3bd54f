// The writer's entry point for an archive made of members of an old archive
// followed by new files, for the edits of edit.h; implemented beside
// WriteArchive in writer.cpp. Private to the library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "maf/writer.h"
#include "system/file_io.h"

namespace maf {

// A member of the new archive whose data is copied from the old one.
struct KeptMember {
  std::string name;  // stored name, as it goes into the new record
  std::int32_t size = 0;
  std::uint64_t offset = 0;  // where its data lies in the old archive
};

// Writes `archive_path` as WriteArchive does (measured first, built beside
// the old file, flushed, then put in its place), holding `kept` in order,
// their data copied from `old_archive` (whose data the caller has checked
// to lie inside it), then the files of `added`. `old_archive` is closed
// before the new archive takes its name. Throws what WriteArchive throws,
// ReadError when the old archive ends early, and PackError when a kept
// member's data would reach beyond 2 GiB.
void BuildArchive(const std::filesystem::path& archive_path, File old_archive,
                  std::vector<KeptMember> kept, const PathList& added, const WriteOptions& options);

}  // namespace maf
