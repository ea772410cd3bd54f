// Fuzzes add, delete, rename and replace on the input written as an archive. A
// failed edit must leave the input byte for byte and nothing beside it; an
// edit that succeeds must leave a sound archive whose members are the old
// ones (their names and data) in order, changed only as asked.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "maf/check.h"
#include "maf/edit.h"
#include "maf/reader.h"

namespace fs = std::filesystem;

namespace {

struct Workspace : maf::fuzz::Workspace {
  Workspace() { Write("added", "added"); }
};

std::vector<maf::TFileNfo> Directory(const std::string& bytes) {
  maf::MemorySource source(bytes);
  return maf::ReadDirectory(source, "fuzz.MAF");
}

std::string Data(const std::string& bytes, const maf::TFileNfo& entry) {
  return bytes.substr(static_cast<std::size_t>(entry.offset), static_cast<std::size_t>(entry.size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Workspace work;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (int edit = 0; edit < 4; ++edit) {
    const fs::path archive = work.Write("input.MAF", input);
    bool succeeded = false;
    maf::fuzz::ExpectOnlyArchiveErrors([&] {
      try {
        switch (edit) {
          case 0:
            maf::AddToArchive(archive, {work.root() / "added"});
            break;
          case 1:
            maf::DeleteFromArchive(archive, {0});
            break;
          case 2:
            maf::RenameMember(archive, 0, u"renamed");
            break;
          case 3:
            maf::ReplaceMember(archive, 0, work.root() / "added");
            break;
        }
        succeeded = true;
      } catch (const std::out_of_range&) {
        // An archive of no members has no member 0.
      }
    });
    std::size_t beside = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(work.root())) {
      (void)entry;
      ++beside;
    }
    if (beside != 2) std::abort();  // added, input.MAF
    const std::string result = maf::fuzz::ReadFile(archive);
    if (!succeeded) {
      if (result != input) std::abort();
      continue;
    }
    // Success: a sound archive holding the old members as asked.
    maf::MemorySource source(result);
    maf::VerifyArchive(source, "result.MAF");
    const std::vector<maf::TFileNfo> before = Directory(input);
    const std::vector<maf::TFileNfo> after = Directory(result);
    const std::size_t first = edit == 1 ? 1 : 0;
    const std::size_t kept = before.size() - first;
    if (after.size() != kept + (edit == 0 ? 1 : 0)) std::abort();
    for (std::size_t i = 0; i < kept; ++i) {
      const maf::TFileNfo& old_entry = before[first + i];
      const maf::TFileNfo& new_entry = after[i];
      const std::string name = edit == 2 && i == 0 ? "renamed" : old_entry.fn;
      // The member replaced keeps its name and place, with the new bytes.
      const std::string bytes = edit == 3 && i == 0 ? "added" : Data(input, old_entry);
      if (new_entry.fn != name || Data(result, new_entry) != bytes) std::abort();
    }
    if (edit == 0 && Data(result, after.back()) != "added") std::abort();
  }
  return 0;
}
