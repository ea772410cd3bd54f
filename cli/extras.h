// maf's helper program, maf-extras: maf built with the commands that need
// large libraries, libarchive (convert, pack --from) and FUSE (mount). maf
// itself is built without them: every shared library a program links is
// loaded, at a cost, in every run, and these would weigh on every list and
// extract to serve three commands. When one of those is asked for, maf
// becomes the helper on the same command line.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Runs maf-extras in place of this process (exec) on `args`, the arguments
// after the program name: the same process, arguments, environment and
// standard streams, so that what it prints and its exit status are this
// run's. The helper is looked for beside this program's own file (found
// through symbolic links; a build folder), then in the folder it is
// installed in, placed relative to maf's own, so that a maf only ever runs
// the helper of its own build.
//
// Returns only when there is no helper to run: in the helper itself, in a
// build without one (Windows), or when it is missing; the command then
// runs here and says it is not available. Throws maf::ArchiveError when the
// helper is there but cannot be started. Nothing may have been printed
// before, since output still buffered here would be lost.
void RunInExtras(const std::vector<std::string>& args);

}  // namespace cli
