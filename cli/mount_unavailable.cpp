// maf mount without FUSE: in builds for Windows or for a system without
// libfuse3, and in maf itself when its helper, which has it (extras.h), is
// missing. The command exists and says so.
#include "commands.h"
#include "maf/errors.h"

namespace cli {

int Mount(const Arguments&) {
  throw maf::ArchiveError(
      "mount is not available in this build: it needs FUSE (libfuse3), which this system "
      "lacks");
}

}  // namespace cli
