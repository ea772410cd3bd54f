// The names extraction gives the files it writes into one folder.
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "codepage.h"
#include "maf_format.h"
#include "names.h"

namespace maf {

// Picks free names in one folder: the wanted name, else "name (2)" and so
// on. Where a name has been found taken, the next number to try is kept, so
// that many members of one name cost one attempt each, not one per earlier
// member; only names that were taken are remembered.
class NumberedNames {
 public:
  // Returns the first of `wanted`, NumberedName(wanted, 2), ... for which
  // `try_name` returns true.
  template <typename TryName>
  std::string Take(const std::string& wanted, const TryName& try_name) {
    const auto hint = next_.find(wanted);
    int n = hint == next_.end() ? 1 : hint->second;
    for (;; ++n) {
      const std::string name = n == 1 ? wanted : NumberedName(wanted, n);
      if (try_name(name)) break;
    }
    if (n > 1 || hint != next_.end()) next_[wanted] = n + 1;
    return n == 1 ? wanted : NumberedName(wanted, n);
  }

 private:
  std::unordered_map<std::string, int> next_;
};

// How extraction names the files it writes.
struct NamingOptions {
  // The code page the stored names are read in.
  CodePage code_page = CodePage::Default();
  // Each member below its stored folders (SafeRelativePath), as extraction
  // with ExtractOptions::full_paths writes it, rather than directly in the
  // folder.
  bool full_paths = false;
};

// The paths (UTF-8, relative, parts separated by "/") that extraction gives
// `members`, in order, when it writes them into an empty folder of a file
// system that tells upper and lower case apart. Without full paths: the
// SafeFileName of each stored name, numbered where an earlier member took
// it. With full paths: the folders of SafeRelativePath, each numbered where
// a file took its name (and then the same numbered folder for every member
// that goes through it), and the file name numbered where a file or a
// folder took it in its folder.
std::vector<std::string> ExtractionPaths(std::span<const TFileNfo> members,
                                         const NamingOptions& options = {});

}  // namespace maf
