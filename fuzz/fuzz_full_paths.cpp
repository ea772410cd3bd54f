// Fuzzes extraction with full paths: the input is written as an archive and
// extracted with its stored folders into a fresh folder that already holds
// a link to the outside. Everything must land below that folder as real
// folders and regular files, exactly the files reported, the link and what
// it leads to untouched, and nothing may appear beside the folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "maf/extract.h"
#include "maf/reader.h"

namespace fs = std::filesystem;

namespace {

struct Workspace : maf::fuzz::Workspace {
  Workspace() : destination(root() / "out") {
    fs::create_directory(destination);
    fs::create_directory(root() / "outside");
    std::ofstream(root() / "outside" / "sentinel") << "sentinel";
    // Stored folders often begin so; a link of that name must not be taken.
    fs::create_directory_symlink("../outside", destination / "docs");
  }
  fs::path destination;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Workspace work;
  const fs::path archive =
      work.Write("input.MAF", std::string_view(reinterpret_cast<const char*>(data), size));
  std::set<fs::path> reported;
  std::size_t count = 0;
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::FileSource source(archive);
    const std::size_t members = maf::ReadDirectory(source, archive).size();
    std::vector<std::size_t> all(members);
    for (std::size_t i = 0; i < members; ++i) all[i] = i;
    maf::ExtractOptions options;
    options.full_paths = true;
    options.code_page = maf::CodePage::Supported()[size % maf::CodePage::Supported().size()];
    options.written = [&](const fs::path& path) {
      reported.insert(path);
      ++count;
    };
    maf::ExtractMembers(archive, all, work.destination, options);
  });
  if (reported.size() != count) std::abort();
  std::set<fs::path> present;
  for (auto it = fs::recursive_directory_iterator(work.destination);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (path == work.destination / "docs") {
      if (!it->is_symlink()) std::abort();
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) std::abort();
    if (it->is_directory()) continue;
    if (!it->is_regular_file()) std::abort();
    present.insert(path);
  }
  for (const fs::path& path : reported) {
    const fs::path relative = path.lexically_relative(work.destination);
    if (relative.empty() || *relative.begin() == "..") std::abort();
  }
  if (present != reported) std::abort();
  std::size_t beside = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(work.root())) {
    (void)entry;
    ++beside;
  }
  if (beside != 3) std::abort();  // out/, outside/, input.MAF
  std::size_t outside = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(work.root() / "outside")) {
    (void)entry;
    ++outside;
  }
  std::ifstream sentinel(work.root() / "outside" / "sentinel");
  std::string text;
  sentinel >> text;
  if (outside != 1 || text != "sentinel") std::abort();
  return 0;
}
