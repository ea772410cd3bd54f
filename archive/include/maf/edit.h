// Changing an archive as it is: members added, removed, renamed or given
// new data.
//
// Each edit writes a new archive beside the old one and puts it in place of
// the old exactly as WriteArchive does: built in a file with no name (or a
// hidden temporary one), flushed to the disk, then renamed over the old
// archive, keeping its permissions and, where allowed, its owner; a
// symbolic link is followed and stays. The members kept are copied from
// the old archive with the kernel's copy where the system has one, their
// stored names byte for byte and in their order; new members come last.
// The limits and safety rules of WriteArchive hold. Whatever fails, and
// when `progress` asks to stop, the old archive is left as it was, byte
// for byte, and nothing else remains.
//
// Each throws, before anything is written: OpenError, ReadError or
// DamagedArchiveError for the old archive (DamagedArchiveError naming the
// member when the data of a member to keep lies beyond its end; the data
// of members being removed is not needed), ArchiveError (NoMemberError)
// when a position is not a member's, and what WriteArchive throws before
// writing;
// while writing, what WriteArchive throws then, PackError when a kept
// member would end beyond 2 GiB, and Cancelled.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "maf/writer.h"

namespace maf {

// Appends the files of `files` to the archive at `archive_path`, stored as
// WriteArchive stores them (in `options.code_page`).
void AddToArchive(const std::filesystem::path& archive_path, const PathList& files,
                  const WriteOptions& options = {});

// Removes the members at `indices` (positions in directory order, from 0;
// a position given twice counts once).
void DeleteFromArchive(const std::filesystem::path& archive_path,
                       const std::vector<std::size_t>& indices, const WriteOptions& options = {});

// Gives the member at `index` the stored name `new_name`, encoded in
// `options.code_page`. Throws PackError, before anything is written, when
// the name does not fit in 255 bytes or holds a character the code page
// cannot store exactly (a name is never shortened or changed silently).
void RenameMember(const std::filesystem::path& archive_path, std::size_t index,
                  std::u16string_view new_name, const WriteOptions& options = {});

// Gives the member at `index` the bytes of the file `source_path`: it keeps
// its stored name and its place in the directory, and every other member
// is copied as it is. The source is measured before anything is written
// and refused as a file of WriteArchive's list is (SourceError when it
// cannot be opened, PackError when it is not a regular file, is 2 GiB or
// larger, or would make the archive reach beyond 2 GiB); a source that
// changes while it is copied is PackError. The old data of that member is
// not read, so a member whose data lies beyond the end can be replaced.
void ReplaceMember(const std::filesystem::path& archive_path, std::size_t index,
                   const std::filesystem::path& source_path, const WriteOptions& options = {});

// The bytes `new_name` is stored as in `code_page`, as RenameMember checks
// them; throws the same PackError.
std::string StoredNameFor(std::u16string_view new_name, CodePage code_page);

}  // namespace maf
