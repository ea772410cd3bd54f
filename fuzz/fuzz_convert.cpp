// Fuzzes `maf convert` and the reading back of what it wrote: an archive
// that converts must come back, through pack --from, as exactly its
// members' bytes under the names extraction gives them.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "maf/convert.h"
#include "maf/extraction_paths.h"
#include "maf/names.h"
#include "maf/numbered_names.h"
#include "maf/reader.h"
#include "maf/salvage.h"
#include "maf/survey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const maf::fuzz::Workspace work;
  const std::filesystem::path archive = work.Write("input.MAF", bytes);
  // The cheap formats; which one by the input's length.
  const bool zip = size % 2 == 0;
  const std::filesystem::path converted = work.root() / (zip ? "out.zip" : "out.tar");
  bool converted_ok = false;
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::ConvertArchive(archive, converted,
                        zip ? maf::ForeignFormat::kZip : maf::ForeignFormat::kTar);
    converted_ok = true;
  });
  maf::MemorySource source(bytes);
  const maf::SalvageSurvey survey = maf::SurveyArchive(source, "fuzz.MAF");
  // Conversion succeeds exactly for archives that lose nothing.
  if (converted_ok != survey.LossMessages().empty()) std::abort();
  if (!converted_ok) {
    if (std::filesystem::exists(converted)) std::abort();
    return 0;
  }
  const std::filesystem::path back = work.root() / "back.MAF";
  maf::PackFromArchive(back, converted);
  const std::string again = maf::fuzz::ReadFile(back);
  maf::MemorySource again_source(again);
  const std::vector<maf::TFileNfo> entries = maf::ReadDirectory(again_source, back);
  if (entries.size() != survey.members.size()) std::abort();
  std::vector<maf::TFileNfo> records;
  for (const maf::SalvageMember& m : survey.members) records.push_back(m.record);
  const std::vector<std::string> names = maf::ExtractionPaths(records);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const maf::TFileNfo& original = survey.members[i].record;
    if (entries[i].size != original.size) std::abort();
    if (again.compare(static_cast<std::size_t>(entries[i].offset),
                      static_cast<std::size_t>(entries[i].size), bytes,
                      static_cast<std::size_t>(original.offset),
                      static_cast<std::size_t>(original.size)) != 0) {
      std::abort();
    }
    // The name goes out as UTF-8 and comes back in the code page: it is
    // the extraction name again, unless that holds a backslash or a colon
    // (kept from a POSIX name, but folder separators in the name stored) or
    // is a number longer than extraction lets a name be (cut again, so
    // "long... (2)" comes back as "long...").
    if (names[i].find_first_of("\\:") == std::string::npos && names[i].size() <= 200 &&
        maf::SafeFileName(entries[i].fn) != names[i]) {
      std::abort();
    }
  }
  return 0;
}
