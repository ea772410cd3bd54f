// Taking out of a damaged archive what it still holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "maf/callbacks.h"
#include "maf/extract.h"
#include "maf/survey.h"

namespace maf {

// Extracts the recoverable members of `survey`, made of the archive at
// `archive_path`, into the existing folder `destination`, in directory
// order, named as ExtractArchive names them with `options` (numbered among
// themselves; below their stored folders with `options.full_paths`). Safe
// as ExtractArchive is: nothing is overwritten, nothing written outside the
// folder, each file named only when complete. `options.progress` gets bytes
// done over all recoverable members (it is called on the thread the caller
// runs this on, a worker's too, and cancels by returning false);
// `options.written` the path of each file as it is completed. Returns the
// number of files written. Throws OpenError, ReadError, CreateError,
// WriteError, Cancelled, or DamagedArchiveError when the file has been cut
// shorter since the survey.
std::size_t ExtractRecoverable(const std::filesystem::path& archive_path,
                               const SalvageSurvey& survey,
                               const std::filesystem::path& destination,
                               const ExtractOptions& options);
std::size_t ExtractRecoverable(const std::filesystem::path& archive_path,
                               const SalvageSurvey& survey,
                               const std::filesystem::path& destination,
                               const ProgressCallback& progress = {},
                               const WrittenCallback& written = {});

}  // namespace maf
