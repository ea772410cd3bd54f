/*
 * Turns any path into absolute UTF-8 text through the platform's AbsolutePath.
 */
#include "maf/paths.h"

namespace maf {

std::string ExpandedPath(const std::filesystem::path& path) {
  return PathToUtf8(AbsolutePath(path));
}

}  // namespace maf
