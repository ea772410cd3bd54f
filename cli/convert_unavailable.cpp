// maf convert and pack --from without libarchive: in the Windows builds,
// and in maf itself when its helper, which has them (extras.h), is
// missing. The commands exist and say so.
#include "commands.h"
#include "maf/errors.h"

namespace cli {
namespace {

[[noreturn]] void Unavailable(const std::string& command) {
  throw maf::ArchiveError(command +
                          " is not available in this build: it needs libarchive, which this "
                          "system lacks");
}

}  // namespace

int Convert(const Arguments&) { Unavailable("convert"); }

int PackFrom(const std::filesystem::path&, const std::filesystem::path&, const CodePageChoice&) {
  Unavailable("pack --from");
}

}  // namespace cli
