// Fuzzes extraction: the input is written as an archive and extracted into a
// fresh folder. Every file written must be a regular file directly inside
// that folder, nothing may appear beside it, and no temporary file may stay.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "maf/extract.h"

namespace fs = std::filesystem;

namespace {

struct Workspace : maf::fuzz::Workspace {
  Workspace() : destination(root() / "out") {
    fs::create_directory(destination);
    std::ofstream(root() / "sentinel") << "sentinel";
  }
  fs::path destination;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Workspace work;
  const fs::path archive =
      work.Write("input.MAF", std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<fs::path> written;
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::ExtractArchive(archive, work.destination, {},
                        [&](const fs::path& path) { written.push_back(path); });
  });
  // The folder holds exactly the files reported, each a regular file.
  std::set<fs::path> reported;
  for (const fs::path& path : written) {
    if (path.parent_path() != work.destination) std::abort();
    reported.insert(path);
  }
  if (reported.size() != written.size()) std::abort();
  std::set<fs::path> present;
  for (const fs::directory_entry& entry : fs::directory_iterator(work.destination)) {
    if (entry.is_symlink() || !entry.is_regular_file()) std::abort();
    present.insert(entry.path());
  }
  if (present != reported) std::abort();
  std::size_t beside = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(work.root())) {
    (void)entry;
    ++beside;
  }
  if (beside != 3) std::abort();  // out/, sentinel, input.MAF
  std::ifstream sentinel(work.root() / "sentinel");
  std::string text;
  sentinel >> text;
  if (text != "sentinel") std::abort();
  return 0;
}
