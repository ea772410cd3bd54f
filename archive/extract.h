// Extracting members of a MAF archive into a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "maf_format.h"
#include "writer.h"

namespace maf {

using WrittenCallback = std::function<void(const std::filesystem::path& written)>;

// Extracts every member of the archive at `archive_path`, in directory
// order, into the existing folder `destination`. Each member is written
// under SafeFileName of its stored name, numbered ("a (2).txt") when that
// name is taken; an existing file is never overwritten, no link is followed
// and nothing is created outside the folder. Each file's bytes go to a file
// that gets its name only when complete, so a failure, a cancel or a killed
// process leaves nothing of the member in hand. An archive in which some
// member's data overlaps another member's or the directory is refused
// before anything is written (DamagedArchiveError from CheckOverlaps: a
// possible archive bomb). Members written before a failure stay; the member
// in hand leaves nothing. `progress` gets bytes
// done over all members and the current member's output name; `written`, if
// given, the path of each file as it is completed. Returns how many files
// were written; the paths are not kept, so that memory does not grow with
// the number of members.
// Throws what ReadDirectory throws; DamagedArchiveError naming the member
// when its data lies beyond the end of the archive; ReadError, CreateError
// (also when the destination is not a folder that can be opened),
// WriteError, or Cancelled.
std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress = {},
                           const WrittenCallback& written = {});

// ExtractArchive for the members at `indices` only (positions in directory
// order, each at most once), in the order given. Throws std::out_of_range
// before anything is written when an index is not a member's; refuses an
// archive with overlapping members as ExtractArchive does, whichever
// members are chosen.
std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress = {},
                           const WrittenCallback& written = {});

class FileSource;

// ExtractMembers for a directory already read from the open `source`: the
// members `entries[i]` for each i of `indices`, in that order. Each member
// is checked on its own as it comes (data beyond the end of the archive
// throws DamagedArchiveError); the directory as a whole is the caller's
// business. Returns the number of files written.
std::size_t ExtractEntries(FileSource& source, const std::vector<TFileNfo>& entries,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress = {},
                           const WrittenCallback& written = {});

// Creates a new folder named `name` inside `parent`, or "name (2)" and so on
// when taken; returns its path. Throws CreateError.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent,
                                         const std::string& name);

}  // namespace maf
