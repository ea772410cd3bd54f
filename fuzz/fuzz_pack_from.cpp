// Fuzzes `maf pack --from`: the input is read as a ZIP, tar or 7z archive.
// Whatever it holds, the result is a sound MAF archive or an error that
// leaves nothing behind; guessing the code page of its names (-c auto)
// gives a guess or an error.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "maf/check.h"
#include "maf/convert.h"
#include "maf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const maf::fuzz::Workspace work;
  const std::filesystem::path archive = work.root() / "out.MAF";
  maf::MemorySource source(bytes);
  maf::fuzz::ExpectOnlyArchiveErrors([&] { (void)maf::GuessForeignCodePage(source, "fuzz.zip"); });
  bool packed = false;
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::PackFromArchive(archive, source, "fuzz.zip");
    packed = true;
  });
  if (!packed) {
    if (!std::filesystem::is_empty(work.root())) std::abort();
    return 0;
  }
  const maf::ArchiveSummary summary = maf::VerifyArchive(archive);
  if (summary.file_size !=
      maf::DataStart(static_cast<std::uint64_t>(summary.count)) + summary.data_size) {
    std::abort();
  }
  return 0;
}
