// Fuzzes the checks behind `maf verify`, `maf list` and the archive-bomb
// refusal. A verdict of "sound" must mean exactly that the members' data
// follows the directory and each other and ends with the file; what the
// overlap finder returns must agree with a comparison of every pair; every
// fault is one line naming a member that exists.
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "maf/check.h"
#include "maf/reader.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool OneLine(const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return !text.empty();
}

// What the writer would have written: each member's data right after the
// previous one's, from the end of the directory to the end of the file.
bool AsWritten(const std::vector<maf::TFileNfo>& entries, std::uint64_t size) {
  auto expected = static_cast<std::int64_t>(maf::DataStart(entries.size()));
  for (const maf::TFileNfo& entry : entries) {
    if (entry.size < 0 || entry.offset != expected) return false;
    expected += entry.size;
  }
  return expected == static_cast<std::int64_t>(size);
}

bool Overlaps(const std::vector<maf::TFileNfo>& entries, std::size_t a, std::int64_t b) {
  const maf::TFileNfo& p = entries[a];
  if (p.size <= 0 || p.offset < 0) return false;
  if (b < 0) return static_cast<std::uint64_t>(p.offset) < maf::DataStart(entries.size());
  const maf::TFileNfo& q = entries[static_cast<std::size_t>(b)];
  return q.size > 0 && q.offset >= 0 && std::int64_t{p.offset} < std::int64_t{q.offset} + q.size &&
         std::int64_t{q.offset} < std::int64_t{p.offset} + p.size;
}

// Every pair is compared for small directories only, to keep runs fast.
constexpr std::size_t kMaxPairwise = 300;

void CheckOverlapFinder(const std::vector<maf::TFileNfo>& entries) {
  const std::vector<maf::Overlap> found = maf::FindOverlaps(entries);
  std::set<std::int64_t> flagged_or_named;
  std::int64_t previous = -1;
  for (const maf::Overlap& o : found) {
    Check(static_cast<std::int64_t>(o.member) > previous);
    previous = static_cast<std::int64_t>(o.member);
    Check(o.member < entries.size() && o.other < static_cast<std::int64_t>(entries.size()));
    Check(Overlaps(entries, o.member, o.other));
    flagged_or_named.insert(static_cast<std::int64_t>(o.member));
    flagged_or_named.insert(o.other);
  }
  if (entries.size() > kMaxPairwise) return;
  bool any = false;
  for (std::size_t a = 0; a < entries.size(); ++a) {
    bool involved = Overlaps(entries, a, -1);
    for (std::size_t b = 0; b < entries.size() && !involved; ++b) {
      involved = a != b && Overlaps(entries, a, static_cast<std::int64_t>(b));
    }
    if (involved) Check(flagged_or_named.count(static_cast<std::int64_t>(a)) == 1);
    any = any || involved;
  }
  Check(any == !found.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  maf::fuzz::ExpectOnlyArchiveErrors([&] {
    maf::MemorySource source(bytes);
    const maf::ArchiveCheck check = maf::CheckArchive(source, "fuzz.MAF");
    Check(check.summary.file_size == size);
    for (const maf::ArchiveFault& fault : check.faults) {
      Check(OneLine(fault.message));
      Check(fault.member == -1 || (fault.member >= 0 && fault.member < check.summary.count));
    }

    std::vector<maf::TFileNfo> listed;
    const std::vector<maf::ArchiveFault> damaged = maf::ListArchive(
        source, "fuzz.MAF", [&](const maf::TFileNfo& entry) { listed.push_back(entry); });
    // What the listing reports is among what the check reports.
    for (const maf::ArchiveFault& fault : damaged) {
      bool reported = false;
      for (const maf::ArchiveFault& f : check.faults) {
        reported = reported || (f.member == fault.member && f.message == fault.message);
      }
      Check(reported);
    }

    std::vector<maf::TFileNfo> entries;
    try {
      entries = maf::ReadDirectory(source, "fuzz.MAF");
    } catch (const maf::DamagedArchiveError&) {
      // The count or the directory: the one fault of the archive as a whole.
      Check(check.faults.size() == 1 && check.faults[0].member == -1);
      return;
    }
    Check(listed == entries);
    Check(check.sound() == AsWritten(entries, size));
    if (check.sound()) Check(damaged.empty());
    CheckOverlapFinder(entries);
  });
  return 0;
}
