// Fuzzes choosing members and reading their data, as `maf extract MEMBER`,
// `maf cat` and `maf delete` do: the archive's own names, parts of them and
// fixed patterns choose members, each name is also tried as a pattern
// against every other, and the data of every member chosen is read. What is
// chosen must be sorted, unique and in range, and the data handed over must
// be exactly the member's bytes.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "maf/codepage.h"
#include "maf/extract.h"
#include "maf/reader.h"
#include "maf/select.h"

namespace {

constexpr const char* kPatterns[] = {"*",     "*.txt", "?",  "[!a-z]*", "[]-]", "[",
                                     "*[*]*", "#1",    "#0", "#2",      "*\\*", "[^\\]]?*"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::MemorySource source(bytes);
    const std::vector<maf::TFileNfo> entries = maf::ReadDirectory(source, "fuzz.MAF");
    // The code page follows the input, so that every table is reached.
    const auto supported = maf::CodePage::Supported();
    const maf::CodePage code_page = supported[size % supported.size()];
    std::vector<std::string> names(std::begin(kPatterns), std::end(kPatterns));
    for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
      const std::string name = maf::NameToUtf8(entries[i].fn, code_page);
      names.push_back(name);
      names.push_back(name.substr(name.size() / 2));
      names.push_back("#" + std::to_string(i + 1));
      for (std::size_t j = 0; j < entries.size() && j < 16; ++j) {
        maf::MatchesPattern(name, maf::NameToUtf8(entries[j].fn, code_page));
        maf::MatchesPattern(entries[i].fn, entries[j].fn);
      }
    }
    const maf::MemberSelection selection = maf::SelectMembers(entries, names, code_page);
    for (std::size_t k = 0; k < selection.indices.size(); ++k) {
      if (selection.indices[k] >= entries.size()) std::abort();
      if (k > 0 && selection.indices[k] <= selection.indices[k - 1]) std::abort();
    }
    if (selection.unmatched.size() > names.size()) std::abort();
    for (const std::size_t index : selection.indices) {
      const maf::TFileNfo& entry = entries[index];
      std::string out;
      try {
        maf::ReadMemberData(source, entry, "fuzz.MAF",
                            [&](std::string_view piece) { out += piece; });
      } catch (const maf::ArchiveError&) {
        // Refused: the data must indeed not lie inside the input.
        if (entry.size >= 0 && entry.offset >= 0 &&
            static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.size) <=
                size) {
          std::abort();
        }
        continue;
      }
      if (out != bytes.substr(static_cast<std::size_t>(entry.offset),
                              static_cast<std::size_t>(entry.size))) {
        std::abort();
      }
    }
  });
  return 0;
}
