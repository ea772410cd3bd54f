// maf's commands for damaged archives and for checking an archive against
// the files it was packed from.
#include <string>

#include "commands.h"
#include "console.h"
#include "maf/codepage.h"
#include "maf/diff.h"
#include "maf/errors.h"
#include "maf/names.h"
#include "maf/salvage.h"
#include "maf/survey.h"

namespace cli {

using console::Print;

// Surveys the archive, prints each loss as an error line, then extracts what the survey found
// recoverable; with 8 members recovered and 2 lost it prints "Recovered 8 of 10 members" and
// returns 1.
int ExtractSalvage(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   bool verbose, bool full_paths, maf::CodePage code_page) {
  maf::ExtractOptions options;
  options.code_page = code_page;
  options.full_paths = full_paths;
  // The same survey both yields the loss messages and is handed to ExtractRecoverable, so what is
  // reported lost and what is extracted come from one reading.
  const maf::SalvageSurvey survey = maf::SurveyArchive(archive, options.code_page);
  for (const std::string& line : survey.LossMessages()) {
    PrintError(maf::DamagedArchive(archive, line).what());
  }
  if (verbose) {
    // Only with verbose: each path written is printed on standard output, escaped, as it is
    // written.
    options.written = [](const std::filesystem::path& path) {
      Print(stdout, maf::EscapedPath(path) + "\n");
    };
  }
  maf::ExtractRecoverable(archive, survey, destination, options);
  const std::uint64_t lost = survey.lost_count();
  // Exit 0 only when no member was lost.
  if (lost == 0) return 0;
  PrintError("Recovered " + std::to_string(survey.recoverable_count()) + " of " +
             std::to_string(survey.recoverable_count() + lost) + " members of \"" +
             maf::ExpandedPath(archive) + "\"");
  return 1;
}

namespace {

// One line for a member's outcome: the file compared with, then what was
// found.
std::string DiffLine(const maf::MemberDiff& diff) {
  // The kOtherSize case names both sizes, for example "of another size: 100 bytes in the archive,
  // 96 on disk".
  std::string line = maf::EscapedPath(diff.file) + ": ";
  switch (diff.result) {
    case maf::DiffResult::kIdentical:
      line += "identical";
      break;
    case maf::DiffResult::kDifferent:
      line += "differs at offset " + std::to_string(diff.first_difference);
      break;
    case maf::DiffResult::kOtherSize:
      line += "of another size: " + std::to_string(diff.member.size) + " bytes in the archive, " +
              std::to_string(diff.file_size) + " on disk";
      break;
    case maf::DiffResult::kMissing:
      line += "missing on disk";
      break;
    case maf::DiffResult::kUnreadable:
      line += "cannot be read: " + diff.reason;
      break;
    case maf::DiffResult::kDamaged:
      line += "damaged in the archive (" + diff.reason + ")";
      break;
  }
  return line + "\n";
}

}  // namespace

int Diff(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  // One operand compares against the default sources; a second one sets the folder to compare
  // with.
  if (operands.empty() || operands.size() > 2) {
    throw UsageError{"diff needs an archive and at most one folder"};
  }
  const std::filesystem::path archive = console::ArgPath(operands[0]);
  maf::DiffSources sources;
  if (operands.size() == 2) sources.folder = console::ArgPath(operands[1]);
  sources.naming.full_paths = arguments.Has("--full-paths");
  sources.naming.code_page = arguments.code_page().ForArchive(archive);
  std::string out;
  const bool identical = maf::DiffArchive(archive, sources, [&](const maf::MemberDiff& diff) {
    out += DiffLine(diff);
    // Lines are gathered, as listing does, but each slow comparison
    // still shows up soon.
    if (out.size() >= (1u << 16) || diff.member.size >= (1 << 20)) {
      Print(stdout, out);
      std::fflush(stdout);
      out.clear();
    }
  });
  Print(stdout, out);
  // Exit 0 when DiffArchive reports every member identical, 1 otherwise.
  return identical ? 0 : 1;
}

}  // namespace cli
