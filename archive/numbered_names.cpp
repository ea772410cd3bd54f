/*
 * Names each member's extracted file for one flat folder: the SafeFileName of its stored name,
 * numbered through NumberedNames wherever an earlier member already holds it.
 */
#include "numbered_names.h"

#include <unordered_set>

namespace maf {

std::vector<std::string> ExtractionNames(std::span<const TFileNfo> members) {
  NumberedNames numbered;
  std::unordered_set<std::string> taken;
  taken.reserve(members.size());
  std::vector<std::string> names;
  names.reserve(members.size());
  for (const TFileNfo& member : members) {
    names.push_back(numbered.Take(SafeFileName(member.fn), [&](const std::string& candidate) {
      return taken.insert(candidate).second;
    }));
  }
  return names;
}

}  // namespace maf
