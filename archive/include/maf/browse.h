// An archive seen as a folder of files: what a mount shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "maf/extraction_paths.h"
#include "maf/reader.h"

namespace maf {

// A member as a file of the folder.
struct BrowseFile {
  // UTF-8, relative, parts separated by "/"; never empty, no part empty,
  // "." or "..".
  std::string path;
  std::uint64_t offset = 0;  // where its data starts in the archive
  std::uint64_t size = 0;
  std::size_t position = 0;  // in directory order, from 0
};

struct BrowseListing {
  // In directory order; every path different, no path a folder of another
  // (nor the same as one of those folders).
  std::vector<BrowseFile> files;
  // What could not be shown, as SalvageSurvey::LossMessages says it.
  std::vector<std::string> losses;
};

// The members of the archive in `source` (named `archive` in messages) as
// files of a folder: the recoverable members of SurveyArchive, each under
// the path extraction gives it with `naming` (ExtractionPaths: directly in
// the folder, or below its stored folders), so that the folder shows what
// extraction would write. Every file's data lies inside the archive
// and overlaps no other file's. Throws ReadError as SurveyArchive does;
// damage is listed in `losses`, never thrown.
BrowseListing BrowseArchive(ByteSource& source, const std::filesystem::path& archive,
                            const NamingOptions& naming = {});

}  // namespace maf
