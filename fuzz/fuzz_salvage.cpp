// Fuzzes salvage: what the survey calls recoverable must lie inside the
// input, overlap no other recoverable member, and come out of extraction as
// exactly those bytes, one file each. Reading the archive as far as it goes
// (as the windows open it) must agree with the survey member by member.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "maf/salvage.h"
#include "maf/survey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  maf::MemorySource source(bytes);
  const maf::SalvageSurvey survey = maf::SurveyArchive(source, "fuzz.MAF");
  if (survey.file_size != size) std::abort();
  // Each member needs one record of kRecordSize bytes after the first four bytes, so for example 4
  // + 2 * kRecordSize bytes allow at most two members; the size check keeps the unsigned
  // subtraction from wrapping.
  if (size >= 4 && survey.members.size() > (size - 4) / maf::kRecordSize) std::abort();
  // Every counted member is either recoverable or lost; a negative count is taken as zero.
  if (survey.recoverable_count() + survey.lost_count() !=
      (survey.count > 0 ? static_cast<std::uint64_t>(survey.count) : 0)) {
    std::abort();
  }
  // Loss messages appear exactly when something is lost or faulty.
  if ((survey.lost_count() == 0 && survey.faults.empty()) != survey.LossMessages().empty()) {
    std::abort();
  }
  // Half-open byte ranges of the recoverable members; empty ones take no bytes and cannot overlap.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (const maf::SalvageMember& m : survey.members) {
    if (!m.recoverable()) continue;
    const auto offset = static_cast<std::uint64_t>(m.record.offset);
    const auto length = static_cast<std::uint64_t>(m.record.size);
    // The signed fields are tested before the casts so that a negative value cannot pass by
    // wrapping.
    if (m.record.size < 0 || m.record.offset < 0 || offset + length > size) std::abort();
    if (length > 0) spans.emplace_back(offset, offset + length);
  }
  // Once sorted by start, each range must begin at or after the previous end: [10,20) then [15,25)
  // aborts.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) std::abort();
  }

  const maf::fuzz::Workspace work;
  const std::filesystem::path archive = work.Write("input.MAF", bytes);

  const maf::ArchiveDamage damage = maf::ReadArchiveAsFarAsItGoes(archive);
  if (maf::FileTable.size() != survey.members.size()) std::abort();
  if (damage.messages != survey.LossMessages()) std::abort();
  for (std::size_t i = 0; i < survey.members.size(); ++i) {
    const maf::SalvageMember& m = survey.members[i];
    // Lost reasons are compared only for members that cannot be recovered.
    if (!(maf::FileTable[i] == m.record) || damage.recoverable(i) != m.recoverable()) std::abort();
    if (!m.recoverable() && damage.lost[i] != m.lost) std::abort();
  }

  const std::filesystem::path out = work.root() / "out";
  std::filesystem::create_directory(out);
  std::vector<std::filesystem::path> written;
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::ExtractRecoverable(archive, survey, out, {},
                            [&](const std::filesystem::path& p) { written.push_back(p); });
  });
  // This count check keeps written[k++] in range below.
  if (written.size() != survey.recoverable_count()) std::abort();
  std::size_t k = 0;
  for (const maf::SalvageMember& m : survey.members) {
    if (!m.recoverable()) continue;
    // Files are reported in member order, so the k-th file belongs to the k-th recoverable member.
    const std::filesystem::path& path = written[k++];
    if (path.parent_path() != out || std::filesystem::is_symlink(path)) std::abort();
    const std::string expected(bytes.substr(static_cast<std::size_t>(m.record.offset),
                                            static_cast<std::size_t>(m.record.size)));
    if (maf::fuzz::ReadFile(path) != expected) std::abort();
  }
  return 0;
}
