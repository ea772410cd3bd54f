// maf mount where this build has no FUSE (Windows, or a system without
// libfuse3): the command exists and says so.
#include "commands.h"
#include "maf/errors.h"

namespace cli {

int Mount(const Arguments&) {
  throw maf::ArchiveError(
      "mount is not available in this build: it needs FUSE (libfuse3), which this system "
      "lacks");
}

}  // namespace cli
