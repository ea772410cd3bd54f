/*
 * Lists what a possibly damaged archive still holds: the survey's loss messages, then each
 * recoverable member with the path extraction would give it, its data offset and size, and its
 * directory position.
 */
#include "maf/browse.h"

#include "maf/extraction_paths.h"
#include "maf/numbered_names.h"
#include "maf/salvage.h"
#include "maf/survey.h"

namespace maf {

BrowseListing BrowseArchive(ByteSource& source, const std::filesystem::path& archive,
                            const NamingOptions& naming) {
  const SalvageSurvey survey = SurveyArchive(source, archive, naming.code_page);
  BrowseListing listing;
  listing.losses = survey.LossMessages();
  std::vector<TFileNfo> records;
  std::vector<std::size_t> positions;
  for (const SalvageMember& member : survey.members) {
    if (!member.recoverable()) continue;
    records.push_back(member.record);
    positions.push_back(member.position);
  }
  // Only recoverable members are named, so a lost member never takes a name that a recoverable one
  // then has to be numbered around.
  const std::vector<std::string> names = ExtractionPaths(records, naming);
  listing.files.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    listing.files.push_back({names[i], static_cast<std::uint64_t>(records[i].offset),
                             static_cast<std::uint64_t>(records[i].size), positions[i]});
  }
  return listing;
}

}  // namespace maf
