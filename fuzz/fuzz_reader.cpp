// Fuzzes the directory reader on archive bytes held in memory, and checks
// what it returns against the bytes.
#include <cstdlib>
#include <string_view>

#include "fuzz_common.h"
#include "maf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::MemorySource source(bytes);
    const auto entries = maf::ReadDirectory(source, "fuzz.MAF");
    // A directory that was accepted must lie wholly inside the input.
    if (maf::DataStart(entries.size()) > size) std::abort();
    for (const maf::TFileNfo& entry : entries) {
      if (entry.fn.size() > maf::kNameCapacity) std::abort();
    }
  });
  return 0;
}
