// Comparing an archive's members with files on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "maf/callbacks.h"
#include "maf/extraction_paths.h"
#include "maf/format.h"

namespace maf {

enum class DiffResult {
  kIdentical,
  kDifferent,   // same size, some byte differs: first_difference
  kOtherSize,   // the file on disk has file_size bytes
  kMissing,     // no file of that name (or the stored path is not one of this system)
  kUnreadable,  // the file exists but cannot be read as a file: reason
  kDamaged,     // the member's data is not in the archive: reason
};

// How one member compares with its file on disk.
struct MemberDiff {
  std::size_t position = 0;  // in directory order, from 0
  TFileNfo member;
  std::filesystem::path file;  // the file it was compared with
  DiffResult result = DiffResult::kIdentical;
  std::uint64_t file_size = 0;         // kIdentical, kDifferent, kOtherSize
  std::uint64_t first_difference = 0;  // kDifferent: offset of the first byte that differs
  // kUnreadable: why, one line of UTF-8. kDamaged: the member and what is
  // wrong with it, as every report words it ("member 2 "b.txt": its size is
  // negative (-5)").
  std::string reason;
};

using DiffCallback = std::function<void(const MemberDiff&)>;

// Where each member's file is: at its stored path (decoded from the code
// page; a name that is not an absolute path of this system has no file), or
// with `folder` given, in that folder at the path extraction would give the
// member there with `naming` (ExtractionPaths: its display name made safe,
// numbered where names repeat; or below its stored folders).
struct DiffSources {
  std::filesystem::path folder;  // empty: the stored paths
  NamingOptions naming;          // the code page serves the stored paths too
};

// Compares every member of the archive at `archive_path` with its file, in
// directory order, and hands each outcome to `report` as it is known.
// Sizes are compared first; data is read only when they agree, from both
// sides in large blocks, in bounded memory, and only up to the first byte
// that differs. `progress` gets bytes compared over the data of all
// members. Returns true when every member is identical. Throws what
// ReadDirectory throws (a damaged directory), ReadError when the archive
// cannot be read, Cancelled; a file on disk that fails is reported, not
// thrown.
bool DiffArchive(const std::filesystem::path& archive_path, const DiffSources& sources,
                 const DiffCallback& report, const ProgressCallback& progress = {});

}  // namespace maf
