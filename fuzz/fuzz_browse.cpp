// Fuzzes the listing behind `maf mount`: every file it shows has a name a
// folder can hold, once, and data inside the input that no other file's
// data overlaps.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browse.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  maf::MemorySource source(bytes);
  const maf::BrowseListing listing = maf::BrowseArchive(source, "fuzz.MAF");
  std::set<std::string> paths;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  std::size_t last_position = 0;
  for (const maf::BrowseFile& file : listing.files) {
    if (file.path.empty() || file.path == "." || file.path == ".." ||
        file.path.find('/') != std::string::npos || file.path.find('\0') != std::string::npos) {
      std::abort();
    }
    if (!paths.insert(file.path).second) std::abort();
    if (file.offset + file.size > size) std::abort();
    if (&file != &listing.files.front() && file.position <= last_position) std::abort();
    last_position = file.position;
    if (file.size > 0) spans.emplace_back(file.offset, file.offset + file.size);
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) std::abort();
  }
  return 0;
}
