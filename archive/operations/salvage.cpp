/*
 * Extracts the members a salvage survey marks recoverable: their records are gathered into a held
 * list, and every index of that list is handed to ExtractEntries with the archive opened as the
 * data source.
 */
#include "maf/salvage.h"

#include <vector>

#include "maf/survey.h"

namespace maf {

std::size_t ExtractRecoverable(const std::filesystem::path& archive_path,
                               const SalvageSurvey& survey,
                               const std::filesystem::path& destination,
                               const ExtractOptions& options) {
  std::vector<TFileNfo> entries;
  for (const SalvageMember& m : survey.members) {
    if (m.recoverable()) entries.push_back(m.record);
  }
  // Indices 0 to n-1 select every gathered record, in survey order; with none recoverable the list
  // is empty.
  std::vector<std::size_t> indices(entries.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  FileSource source(archive_path);
  return ExtractEntries(source, entries, indices, destination, options);
}

std::size_t ExtractRecoverable(const std::filesystem::path& archive_path,
                               const SalvageSurvey& survey,
                               const std::filesystem::path& destination,
                               const ProgressCallback& progress, const WrittenCallback& written) {
  ExtractOptions options;
  // Names are decoded with the code page the survey found.
  options.code_page = survey.code_page;
  options.progress = progress;
  options.written = written;
  return ExtractRecoverable(archive_path, survey, destination, options);
}

}  // namespace maf
