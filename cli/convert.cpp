// maf convert and maf pack --from: MAF archives to and from ZIP, tar and 7z.
#include "maf/convert.h"

#include <string>

#include "commands.h"
#include "console.h"
#include "maf/codepage.h"
#include "maf/errors.h"

namespace cli {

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
  options.naming.code_page = arguments.code_page().ForArchive(archive);
  maf::ConvertArchive(archive, output, *format, options);
  return 0;
}

int PackFrom(const std::filesystem::path& archive, const std::filesystem::path& other,
             maf::CodePage code_page) {
  maf::WriteOptions options;
  options.code_page = code_page;
  options.notice = [](std::string_view notice) { PrintError(std::string(notice)); };
  maf::PackFromArchive(archive, other, options);
  return 0;
}

}  // namespace cli
