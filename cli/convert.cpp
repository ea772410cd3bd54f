// maf convert and maf pack --from: MAF archives to and from ZIP, tar and 7z.
#include "convert.h"

#include <string>

#include "codepage.h"
#include "commands.h"
#include "console.h"
#include "errors.h"

namespace cli {

int Convert(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"convert: unknown option \"" + arg + "\""};
    }
    operands.push_back(arg);
  }
  if (operands.size() != 2 || operands[0].empty() || operands[1].empty()) {
    throw UsageError{"convert needs an archive and an output file"};
  }
  const std::filesystem::path output = console::ArgPath(operands[1]);
  const std::optional<maf::ForeignFormat> format = maf::FormatOfName(output);
  if (!format) {
    throw UsageError{"convert cannot tell the format from the name \"" + operands[1] +
                     "\" (it should end in .zip, .tar, .tar.gz, .tar.xz, .tar.bz2 or .7z)"};
  }
  maf::ConvertArchive(console::ArgPath(operands[0]), output, *format);
  return 0;
}

int PackFrom(const std::filesystem::path& archive, const std::filesystem::path& other) {
  maf::PackFromArchive(archive, other, {},
                       [](std::string_view notice) { PrintError(std::string(notice)); });
  return 0;
}

}  // namespace cli
