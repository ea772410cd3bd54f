// maf convert and maf pack --from: MAF archives to and from ZIP, tar and 7z.
#include "maf/convert.h"

#include <string>

#include "code_page_choice.h"
#include "commands.h"
#include "console.h"
#include "maf/codepage.h"
#include "maf/errors.h"

namespace cli {

// Converts the first operand, a MAF archive, into the second. The output format is taken from the
// output name's ending alone, before the archive is opened, so "out.tar.gz" picks the compressed
// tar form and an unknown ending is a usage error. Failures while converting come as exceptions,
// so a return means success.
int Convert(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  if (operands.size() != 2 || operands[0].empty() || operands[1].empty()) {
    throw UsageError{"convert needs an archive and an output file"};
  }
  const std::filesystem::path output = console::ArgPath(operands[1]);
  const std::optional<maf::ForeignFormat> format = maf::FormatOfName(output);
  if (!format) {
    throw UsageError{"convert cannot tell the format from the name \"" + operands[1] +
                     "\" (it should end in .zip, .tar, .tar.gz, .tar.xz, .tar.bz2 or .7z)"};
  }
  const std::filesystem::path archive = console::ArgPath(operands[0]);
  maf::ConvertOptions options;
  options.naming.full_paths = arguments.Has("--full-paths");
  // The member names are read in the code page the user's choice settles on for this archive, and
  // --full-paths keeps their folders.
  options.naming.code_page = arguments.code_page().ForArchive(archive);
  maf::ConvertArchive(archive, output, *format, options);
  return 0;
}

int PackFrom(const std::filesystem::path& archive, const std::filesystem::path& other,
             const CodePageChoice& code_page) {
  // Notices raised while writing go to standard error as they come.
  maf::WriteOptions options;
  options.notice = [](std::string_view notice) { PrintError(std::string(notice)); };
  // With no code page named and no automatic detection, names in the other archive are read as
  // kZipNameCodePage, and the written archive keeps the default of WriteOptions.
  maf::CodePage other_code_page = maf::kZipNameCodePage;
  if (const std::optional<maf::CodePage> named = code_page.named()) {
    other_code_page = *named;
    options.code_page = *named;
  } else if (code_page.automatic()) {
    const maf::CodePageGuess guess = maf::GuessForeignCodePage(other);
    const std::string quoted = "\"" + maf::ExpandedPath(other) + "\"";
    // Only a confident guess is used. Otherwise the default above stays, and the message gives the
    // detector's answer, or "no answer" when it is empty.
    if (guess.confident) {
      other_code_page = guess.code_page;
      options.code_page = guess.code_page;
      PrintError("Names in " + quoted + " read as " + guess.code_page.Name() +
                 " (detected) and written as such");
    } else {
      PrintError("Code page of the names in " + quoted + " not clear (detector: " +
                 (guess.detected.empty() ? std::string("no answer") : guess.detected) +
                 "); names not marked as UTF-8 read as " + other_code_page.Name() +
                 ", written as " + options.code_page.Name());
    }
  }
  // The code page for reading the other archive is passed apart from the options, because the two
  // can differ when detection is not confident.
  maf::PackFromArchive(archive, other, options, other_code_page);
  return 0;
}

}  // namespace cli
