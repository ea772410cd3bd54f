// maf's commands for damaged archives and for checking an archive against
// the files it was packed from.
#include <string>

#include "codepage.h"
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "salvage.h"

namespace cli {

using console::Print;

int ExtractSalvage(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   bool verbose) {
  const maf::SalvageSurvey survey = maf::SurveyArchive(archive);
  const std::string damaged = "maf: Archive \"" + maf::ExpandedPath(archive) + "\" is damaged: ";
  for (const std::string& line : survey.LossMessages()) Print(stderr, damaged + line + "\n");
  maf::WrittenCallback written;
  if (verbose) {
    written = [](const std::filesystem::path& path) {
      Print(stdout, maf::PathToUtf8(path) + "\n");
    };
  }
  maf::ExtractRecoverable(archive, survey, destination, {}, written);
  const std::uint64_t lost = survey.lost_count();
  if (lost == 0) return 0;
  Print(stderr, "maf: Recovered " + std::to_string(survey.recoverable_count()) + " of " +
                    std::to_string(survey.recoverable_count() + lost) + " members of \"" +
                    maf::ExpandedPath(archive) + "\"\n");
  return 1;
}

}  // namespace cli
