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

// A member of the new archive whose data is copied from the old one, or,
// when `source` is set, from that file, measured and copied as a file of
// the list is.
struct KeptMember {
  std::string name;  // stored name, as it goes into the new record
  std::int32_t size = 0;
  std::uint64_t offset = 0;      // where its data lies in the old archive
  std::filesystem::path source;  // absolute; empty: the data is the old one
};

// Writes `archive_path` as WriteArchive does (measured first, built beside
// the old file, flushed, then put in its place), holding `kept` in order,
// their data copied from `old_archive` (whose data the caller has checked
// to lie inside it) or from their sources, then the files of `added`. `old_archive`, opened by
// File::OpenForEditing, is held with its lock until the new archive has
// taken its name (closed just before where kReplacesOpenFiles is false);
// the new archive takes it only when the file there is still
// `old_identity`, the old archive as it was when read. Throws what
// WriteArchive throws (for a kept member's source as for a file of the
// list), ReadError when the old archive ends early, PackError when a kept
// member's data would reach beyond 2 GiB, and ArchiveError
// (ArchiveChangedError) when the old archive was changed or replaced.
void BuildArchive(const std::filesystem::path& archive_path, File old_archive,
                  const FileIdentity& old_identity, std::vector<KeptMember> kept,
                  const PathList& added, const WriteOptions& options);

}  // namespace maf
