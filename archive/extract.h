// Extracting members of a MAF archive into a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "file_io.h"
#include "maf_format.h"
#include "writer.h"

namespace maf {

// Writes the data of `member` (from the open `archive` of `archive_size`
// bytes) into `folder` under SafeFileName of its stored name, numbered
// ("a (2).txt") when that name is taken; an existing file is never
// overwritten, no link is followed and nothing is created outside the
// folder. The bytes go to a temporary file that is renamed when complete, so
// a failure or a cancel leaves nothing of this member behind.
// Returns the path of the file written. Throws DamagedArchiveError naming
// the member when its data lies beyond the end of the archive, ReadError,
// CreateError, WriteError, or Cancelled. `progress` gets bytes of this
// member done and its size.
std::filesystem::path ExtractMember(File& archive, std::uint64_t archive_size,
                                    const TFileNfo& member, Folder& folder,
                                    const ProgressCallback& progress = {});

using WrittenCallback = std::function<void(const std::filesystem::path& written)>;

// Extracts every member of the archive at `archive_path`, in directory
// order, into the existing folder `destination`. An archive in which some
// member's data overlaps another member's or the directory is refused
// before anything is written (DamagedArchiveError from CheckOverlaps: a
// possible archive bomb). Members written before a failure stay; the member
// in hand leaves nothing. `progress` gets bytes
// done over all members and the current member's output name; `written`, if
// given, the path of each file as it is completed. Returns those paths.
// Throws what ReadDirectory and ExtractMember throw; CreateError when the
// destination is not a folder that can be opened.
std::vector<std::filesystem::path> ExtractArchive(const std::filesystem::path& archive_path,
                                                  const std::filesystem::path& destination,
                                                  const ProgressCallback& progress = {},
                                                  const WrittenCallback& written = {});

// ExtractArchive for the members at `indices` only (positions in directory
// order, each at most once), in the order given. Throws std::out_of_range
// before anything is written when an index is not a member's; refuses an
// archive with overlapping members as ExtractArchive does, whichever
// members are chosen.
std::vector<std::filesystem::path> ExtractMembers(const std::filesystem::path& archive_path,
                                                  const std::vector<std::size_t>& indices,
                                                  const std::filesystem::path& destination,
                                                  const ProgressCallback& progress = {},
                                                  const WrittenCallback& written = {});

// Creates a new folder named `name` inside `parent`, or "name (2)" and so on
// when taken; returns its path. Throws CreateError.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent,
                                         const std::string& name);

}  // namespace maf
