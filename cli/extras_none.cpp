// RunInExtras where there is no helper to run: in maf-extras itself, which
// has the commands, and in builds without libarchive and FUSE (Windows),
// where they say they are not available.
#include "extras.h"

namespace cli {

void RunInExtras(const std::vector<std::string>&) {}

}  // namespace cli
