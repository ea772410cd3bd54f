// Fuzzes what reads names in a code page: detection from all of an
// archive's names, and every code page's conversions both ways. A guess
// must be a code page that can be chosen or the default; a name decoded and
// stored again must fit a record and never end in half a character.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "maf/codepage.h"
#include "maf/names.h"
#include "maf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::MemorySource source(bytes);
    for (const maf::TFileNfo& entry : maf::ReadDirectory(source, "fuzz.MAF")) {
      names.push_back(entry.fn);
    }
  });
  // Input that is no archive is a name of its own.
  if (names.empty()) names.emplace_back(bytes.substr(0, maf::kNameCapacity));

  const std::vector<std::string_view> views(names.begin(), names.end());
  const maf::CodePageGuess guess = maf::DetectCodePage(views);
  const auto supported = maf::CodePage::Supported();
  if (guess.confident &&
      std::find(supported.begin(), supported.end(), guess.code_page) == supported.end()) {
    std::abort();
  }
  if (!guess.confident && guess.code_page != maf::CodePage::Default()) std::abort();

  for (const maf::CodePage code_page : supported) {
    for (std::size_t i = 0; i < names.size() && i < 8; ++i) {
      const std::u16string text = maf::DecodeName(names[i], code_page);
      const std::string stored = maf::EncodeName(text, code_page);
      if (stored.size() > maf::kNameCapacity) std::abort();
      // The stored bytes decode to a prefix of what was encoded, whole
      // characters only (a character without an equivalent may turn into
      // another, so only the length is compared).
      if (maf::DecodeName(stored, code_page).size() > std::min(text.size(), maf::kNameCapacity)) {
        std::abort();
      }
      maf::NameToUtf8(names[i], code_page);
      for (const std::string& part : maf::SafeRelativePath(names[i], code_page)) {
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
          std::abort();
        }
      }
    }
  }
  return 0;
}
