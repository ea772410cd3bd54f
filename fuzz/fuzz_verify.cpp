// Fuzzes the check behind `maf verify`: a verdict of "sound" must mean that
// every member's data lies inside the archive.
#include <cstdlib>
#include <string_view>

#include "fuzz_common.h"
#include "reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::MemorySource source(bytes);
    const maf::ArchiveSummary summary = maf::VerifyArchive(source, "fuzz.MAF");
    maf::MemorySource again(bytes);
    for (const maf::TFileNfo& entry : maf::ReadDirectory(again, "fuzz.MAF")) {
      if (entry.size < 0 || entry.offset < 0 ||
          static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.size) > size)
        std::abort();
    }
    if (summary.file_size != size) std::abort();
  });
  return 0;
}
