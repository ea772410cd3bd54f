// Fuzzes the listing behind `maf mount`, flat and with full paths: every
// file it shows has a path a folder can hold, once, that is no folder of
// another file's path, and data inside the input that no other file's data
// overlaps.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "maf/browse.h"
#include "maf/extraction_paths.h"

namespace {

void Check(const maf::BrowseListing& listing, std::size_t size, bool full_paths) {
  std::set<std::string> paths;
  std::set<std::string> folders;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  std::size_t last_position = 0;
  for (const maf::BrowseFile& file : listing.files) {
    if (file.path.find('\0') != std::string::npos) std::abort();
    if (!full_paths && file.path.find('/') != std::string::npos) std::abort();
    // Each part a name a folder can hold; each folder on the way noted.
    std::size_t start = 0;
    for (;;) {
      const std::size_t slash = file.path.find('/', start);
      const std::string part = file.path.substr(start, slash - start);
      if (part.empty() || part == "." || part == "..") std::abort();
      if (slash == std::string::npos) break;
      folders.insert(file.path.substr(0, slash));
      start = slash + 1;
    }
    if (!paths.insert(file.path).second) std::abort();
    if (file.offset + file.size > size) std::abort();
    if (&file != &listing.files.front() && file.position <= last_position) std::abort();
    last_position = file.position;
    if (file.size > 0) spans.emplace_back(file.offset, file.offset + file.size);
  }
  for (const std::string& folder : folders) {
    if (paths.count(folder) != 0) std::abort();
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool full_paths : {false, true}) {
    maf::MemorySource source(bytes);
    maf::NamingOptions naming;
    naming.full_paths = full_paths;
    Check(maf::BrowseArchive(source, "fuzz.MAF", naming), size, full_paths);
  }
  return 0;
}
