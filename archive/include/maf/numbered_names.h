// Free names in one folder: the wanted one, else a numbered one.
#pragma once

#include <string>
#include <unordered_map>

#include "maf/names.h"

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

}  // namespace maf
