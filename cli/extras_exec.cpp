// RunInExtras in maf on Linux: finds maf-extras through the program's own
// file and executes it in place of this process.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "extras.h"
#include "maf/errors.h"

namespace cli {
namespace {

// Where the helper may be, in the order tried: beside this program's file,
// as in the build folder, then in the libexec folder as installed, placed
// relative to the program's own folder (QUORVEL_EXTRAS_INSTALLED, from the
// build's install folders) rather than by a fixed path, so that a package
// staged or installed under any prefix runs its own helper. The file is
// found through /proc/self/exe, which does not depend on how maf was called
// (through a symbolic link, from PATH, by a relative name).
std::vector<std::filesystem::path> Places() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = self.parent_path();
  return {folder / QUORVEL_EXTRAS_NAME, (folder / QUORVEL_EXTRAS_INSTALLED).lexically_normal()};
}

}  // namespace

void RunInExtras(const std::vector<std::string>& args) {
  // The same program name (argv[0]) as this run had, so that the process
  // looks the same to ps and the like.
  std::vector<char*> argv = {program_invocation_name};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  for (const std::filesystem::path& place : Places()) {
    execv(place.c_str(), argv.data());
    // Only a helper that is not there is looked for further.
    if (errno != ENOENT && errno != ENOTDIR) {
      throw maf::ArchiveError("Cannot run \"" + place.string() + "\". " +
                              maf::SystemErrorText(errno));
    }
  }
}

}  // namespace cli
