// Checking an archive against what our writer writes, and finding the
// members whose data overlaps.
#include "maf/check.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "format/directory_scan.h"
#include "format/fault_texts.h"
#include "maf/errors.h"
#include "maf/names.h"
#include "maf/reader.h"

namespace maf {
namespace {

enum class Fault {
  kNegativeSize,
  kNegativeOffset,
  kInDirectory,
  kBeyondEnd,
  kOverlap,
  kGap,
  kOutOfOrder,
};

// A gap or a member out of order leaves every member's data as it was
// stored; the other faults make a member come out wrong.
bool Damages(Fault fault) { return fault != Fault::kGap && fault != Fault::kOutOfOrder; }

struct MemberFault {
  std::size_t member;
  Fault fault;
  // kOverlap: the member overlapped. kGap and kOutOfOrder: the member of
  // those before it whose data ends furthest, or -1 for the directory.
  std::int64_t other = -1;
};

// The checks of a whole directory keep only each member's place
// (MemberPlace, 8 bytes) instead of a TFileNfo (40 bytes and the name).
using Place = MemberPlace;

template <typename Entry>
std::int64_t End(const Entry& entry) {
  return std::int64_t{entry.offset} + entry.size;
}

// How messages refer to members and their data. Each text ends with a
// word or a number, so that the windows' message boxes end it with a full
// stop. `Entry` is TFileNfo or Place.
template <typename Entry>
class FaultText {
 public:
  // `entries` are the members from position `first` on, in an archive whose
  // data starts at `data_start`; `escaped_name` gives the escaped name of
  // the member at a position. Without `numbered`, members are named by
  // their names alone.
  FaultText(std::span<const Entry> entries, std::size_t first, std::uint64_t data_start,
            std::uint64_t file_size, std::function<std::string(std::size_t)> escaped_name,
            bool numbered = true)
      : entries_(entries),
        first_(first),
        data_start_(data_start),
        file_size_(file_size),
        escaped_name_(std::move(escaped_name)),
        numbered_(numbered) {}

  std::string operator()(const MemberFault& f) const {
    const std::size_t i = f.member;
    const Entry& entry = At(i);
    const auto other = static_cast<std::size_t>(f.other);
    switch (f.fault) {
      case Fault::kNegativeSize:
        return Line(i, detail::NegativeSizeReason(entry.size));
      case Fault::kNegativeOffset:
        return Line(i, detail::NegativeOffsetReason(entry.offset));
      case Fault::kInDirectory:
        return Line(i, detail::InsideDirectoryReason(entry.size, entry.offset, data_start_));
      case Fault::kBeyondEnd:
        return Line(i, detail::BeyondEndReason(entry.size, entry.offset, file_size_));
      case Fault::kOverlap:
        return Line(i, detail::OverlapReason(entry.size, entry.offset, Member(other),
                                             At(other).size, At(other).offset));
      case Fault::kGap: {
        const std::int64_t expected =
            f.other < 0 ? static_cast<std::int64_t>(data_start_) : End(At(other));
        return detail::GapLine(Member(i), entry.offset - expected, entry.offset);
      }
      case Fault::kOutOfOrder:
        return detail::OutOfOrderLine(Member(i), entry.size, entry.offset, Member(other),
                                      At(other).size, At(other).offset);
    }
    return {};
  }

 private:
  const Entry& At(std::size_t i) const { return entries_[i - first_]; }
  std::string Member(std::size_t i) const {
    return detail::MemberLabel(numbered_ ? std::optional<std::size_t>(i) : std::nullopt,
                               escaped_name_(i));
  }
  std::string Line(std::size_t i, const std::string& reason) const {
    return detail::MemberFaultLine(Member(i), reason);
  }

  std::span<const Entry> entries_;
  std::size_t first_;
  std::uint64_t data_start_;
  std::uint64_t file_size_;
  std::function<std::string(std::size_t)> escaped_name_;
  bool numbered_;
};

template <typename Entry>
std::vector<Overlap> FindOverlapsIn(std::span<const Entry> entries);

// Every fault of every member, in directory order.
std::vector<MemberFault> FindMemberFaults(std::span<const Place> entries, std::uint64_t file_size) {
  const auto data_start = static_cast<std::int64_t>(DataStart(entries.size()));
  const auto end_of_file = static_cast<std::int64_t>(file_size);
  const std::vector<Overlap> overlaps = FindOverlapsIn(entries);
  auto overlap = overlaps.begin();
  std::vector<MemberFault> faults;
  // Where the data of the member in hand should start: the furthest end
  // of the data of the members before it that lie where data can lie, and
  // whose end that is (-1: the directory's).
  std::int64_t expected = data_start;
  std::int64_t expected_from = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Place& entry = entries[i];
    const std::size_t before = faults.size();
    if (entry.size < 0) faults.push_back({i, Fault::kNegativeSize});
    if (entry.offset < 0) faults.push_back({i, Fault::kNegativeOffset});
    const bool valid = entry.size >= 0 && entry.offset >= 0;
    if (valid && entry.offset < data_start) faults.push_back({i, Fault::kInDirectory});
    if (valid && End(entry) > end_of_file) faults.push_back({i, Fault::kBeyondEnd});
    const bool placed = faults.size() == before;
    // An overlap of the directory is told as data inside it, above.
    if (overlap != overlaps.end() && overlap->member == i) {
      if (overlap->other >= 0) faults.push_back({i, Fault::kOverlap, overlap->other});
      ++overlap;
    }
    if (faults.size() == before) {
      if (entry.offset > expected) faults.push_back({i, Fault::kGap, expected_from});
      // Never the directory: data before its end lies inside it.
      if (entry.offset < expected) faults.push_back({i, Fault::kOutOfOrder, expected_from});
    }
    if (placed && End(entry) > expected) {
      expected = End(entry);
      expected_from = static_cast<std::int64_t>(i);
    }
  }
  return faults;
}

// Bytes after the last member's data, when no member's data runs past the
// end of the file; empty when there are none.
std::string TrailingBytes(std::span<const Place> entries, std::uint64_t file_size) {
  const auto data_start = static_cast<std::int64_t>(DataStart(entries.size()));
  const auto end_of_file = static_cast<std::int64_t>(file_size);
  std::int64_t last = data_start;
  for (const Place& entry : entries) {
    if (entry.size < 0 || entry.offset < 0) continue;
    if (End(entry) > end_of_file) return {};
    last = std::max(last, End(entry));
  }
  if (end_of_file <= last) return {};
  return detail::TrailingBytesLine(end_of_file - last, last > data_start);
}

// The escaped stored name of the record at `position`, read from the
// source; each name is read once.
class NameReader {
 public:
  NameReader(ByteSource& source, const std::filesystem::path& archive, CodePage code_page)
      : source_(source), archive_(archive), code_page_(code_page) {}

  std::string operator()(std::size_t position) {
    auto [it, added] = names_.try_emplace(position);
    if (!added) return it->second;
    unsigned char field[kNameFieldSize];
    const std::uint64_t record = kCountSize + std::uint64_t{kRecordSize} * position;
    if (source_.ReadAt(record, field, kNameFieldSize) != kNameFieldSize) {
      throw ReadError(archive_);
    }
    it->second = EscapedName(std::string_view(reinterpret_cast<const char*>(field + 1), field[0]),
                             code_page_);
    return it->second;
  }

 private:
  ByteSource& source_;
  const std::filesystem::path& archive_;
  const CodePage code_page_;
  std::unordered_map<std::size_t, std::string> names_;
};

// The directory without names, which CheckArchive reads only for the
// members it blames.
std::vector<Place> ReadPlaces(ByteSource& source, const std::filesystem::path& archive,
                              std::size_t count, ArchiveSummary& summary) {
  std::vector<Place> entries(count);
  std::size_t i = 0;
  detail::VisitRecordBytes(source, archive, count, [&](const unsigned char* record) {
    Place& entry = entries[i++];
    entry.size = DecodeInt32(record + kSizeFieldOffset);
    entry.offset = DecodeInt32(record + kOffsetFieldOffset);
    if (entry.size > 0) summary.data_size += static_cast<std::uint64_t>(entry.size);
  });
  return entries;
}

// The member faults of a directory read whole, those that damage a member
// only when `damage_only`, and then the trailing bytes unless
// `damage_only`.
std::vector<ArchiveFault> CheckPlaces(ByteSource& source, const std::filesystem::path& archive,
                                      std::span<const Place> entries, std::uint64_t file_size,
                                      bool damage_only, CodePage code_page) {
  NameReader names(source, archive, code_page);
  const FaultText<Place> text(entries, 0, DataStart(entries.size()), file_size, std::ref(names));
  std::vector<ArchiveFault> faults;
  for (const MemberFault& fault : FindMemberFaults(entries, file_size)) {
    if (damage_only && !Damages(fault.fault)) continue;
    faults.push_back({static_cast<std::int64_t>(fault.member), text(fault)});
  }
  if (!damage_only) {
    std::string trailing = TrailingBytes(entries, file_size);
    if (!trailing.empty()) faults.push_back({-1, std::move(trailing)});
  }
  return faults;
}

}  // namespace

namespace {

// Where a member's data starts and ends; the key is the offset, then the
// position in directory order.
struct DataStartEnd {
  std::uint64_t key;
  std::int64_t end;
};

template <typename Entry>
std::vector<Overlap> FindOverlapsIn(std::span<const Entry> entries) {
  // Sorting 64-bit keys with the ends beside them is several times faster
  // than sorting positions through a comparison that looks the entries up,
  // and the sweep then reads memory in order.
  std::vector<DataStartEnd> starts;
  starts.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    if (entry.size <= 0 || entry.offset < 0) continue;
    starts.push_back({(static_cast<std::uint64_t>(entry.offset) << 32) | i, End(entry)});
  }
  std::sort(starts.begin(), starts.end(),
            [](const DataStartEnd& a, const DataStartEnd& b) { return a.key < b.key; });
  // The overlaps as the sweep meets them, in order of offset; put in
  // directory order after. Nothing is kept per member, so a sound archive
  // costs only the sorted keys.
  std::vector<Overlap> overlaps;
  // The furthest end of the data seen so far, and whose it is; the count
  // and directory come first.
  auto reach = static_cast<std::int64_t>(DataStart(entries.size()));
  std::int64_t reacher = -1;
  for (const DataStartEnd& start : starts) {
    const auto offset = static_cast<std::int64_t>(start.key >> 32);
    const std::size_t i = start.key & 0xFFFFFFFFu;
    if (offset < reach) overlaps.push_back({i, reacher});
    if (start.end > reach) {
      reach = start.end;
      reacher = static_cast<std::int64_t>(i);
    }
  }
  starts = {};
  std::sort(overlaps.begin(), overlaps.end(),
            [](const Overlap& a, const Overlap& b) { return a.member < b.member; });
  return overlaps;
}

}  // namespace

std::vector<Overlap> FindOverlaps(std::span<const TFileNfo> entries) {
  return FindOverlapsIn(entries);
}

void CheckOverlaps(std::span<const MemberPlace> places, ByteSource& source,
                   const std::filesystem::path& archive, CodePage code_page) {
  const std::vector<Overlap> overlaps = FindOverlapsIn(places);
  if (overlaps.empty()) return;
  const Overlap& first = overlaps.front();
  NameReader names(source, archive, code_page);
  const FaultText<MemberPlace> text(places, 0, DataStart(places.size()), 0, std::ref(names));
  throw PossibleArchiveBomb(
      archive,
      text({first.member, first.other < 0 ? Fault::kInDirectory : Fault::kOverlap, first.other}));
}

void CheckOverlaps(std::span<const TFileNfo> entries, const std::filesystem::path& archive,
                   CodePage code_page) {
  const std::vector<Overlap> overlaps = FindOverlaps(entries);
  if (overlaps.empty()) return;
  const Overlap& first = overlaps.front();
  const FaultText<TFileNfo> text(entries, 0, DataStart(entries.size()), 0, [&](std::size_t i) {
    return EscapedName(entries[i].fn, code_page);
  });
  throw PossibleArchiveBomb(
      archive,
      text({first.member, first.other < 0 ? Fault::kInDirectory : Fault::kOverlap, first.other}));
}

namespace {

void CheckData(const TFileNfo& member, std::size_t position, bool numbered,
               std::uint64_t archive_size, const std::filesystem::path& archive,
               CodePage code_page) {
  Fault fault;
  if (member.size < 0) {
    fault = Fault::kNegativeSize;
  } else if (member.offset < 0) {
    fault = Fault::kNegativeOffset;
  } else if (static_cast<std::uint64_t>(End(member)) > archive_size) {
    fault = Fault::kBeyondEnd;
  } else {
    return;
  }
  const FaultText<TFileNfo> text(
      std::span(&member, 1), position, 0, archive_size,
      [&](std::size_t) { return EscapedName(member.fn, code_page); }, numbered);
  throw DamagedArchive(archive, text({position, fault}));
}

}  // namespace

void CheckMemberData(const TFileNfo& member, std::size_t position, std::uint64_t archive_size,
                     const std::filesystem::path& archive, CodePage code_page) {
  CheckData(member, position, true, archive_size, archive, code_page);
}

void CheckMemberData(const TFileNfo& member, std::uint64_t archive_size,
                     const std::filesystem::path& archive, CodePage code_page) {
  CheckData(member, 0, false, archive_size, archive, code_page);
}

ArchiveCheck CheckArchive(ByteSource& source, const std::filesystem::path& archive,
                          CodePage code_page) {
  ArchiveCheck check;
  const detail::DirectoryShape shape = detail::ReadShape(source, archive);
  check.summary.file_size = shape.file_size;
  check.summary.count = shape.count;
  if (!shape.fault.empty()) {
    check.faults.push_back({-1, shape.fault});
    return check;
  }
  const std::vector<Place> entries =
      ReadPlaces(source, archive, shape.whole_records, check.summary);
  check.faults = CheckPlaces(source, archive, entries, shape.file_size, false, code_page);
  return check;
}

ArchiveCheck CheckArchive(const std::filesystem::path& path, CodePage code_page) {
  FileSource source(path);
  return CheckArchive(source, path, code_page);
}

ArchiveSummary VerifyArchive(ByteSource& source, const std::filesystem::path& archive) {
  const ArchiveCheck check = CheckArchive(source, archive);
  if (!check.sound()) throw DamagedArchive(archive, check.faults.front().message);
  return check.summary;
}

ArchiveSummary VerifyArchive(const std::filesystem::path& path) {
  FileSource source(path);
  return VerifyArchive(source, path);
}

std::vector<ArchiveFault> ListArchive(ByteSource& source, const std::filesystem::path& archive,
                                      const std::function<void(const TFileNfo&)>& visit,
                                      CodePage code_page) {
  const detail::DirectoryShape shape = detail::ReadShape(source, archive);
  if (!shape.has_records) return {{-1, shape.fault}};
  // While every record follows the one before, as the writer writes them,
  // no member can be damaged but by running past the end of the file.
  auto expected = static_cast<std::int64_t>(DataStart(static_cast<std::uint64_t>(shape.count)));
  bool in_order = true;
  detail::VisitRecordBytes(source, archive, shape.whole_records, [&](const unsigned char* record) {
    const TFileNfo entry = DecodeRecord(record);
    if (entry.offset != expected || entry.size < 0) in_order = false;
    expected += entry.size;
    visit(entry);
  });
  if (!shape.fault.empty()) return {{-1, shape.fault}};
  if (in_order && expected <= static_cast<std::int64_t>(shape.file_size)) return {};
  ArchiveSummary summary;
  const std::vector<Place> entries = ReadPlaces(source, archive, shape.whole_records, summary);
  return CheckPlaces(source, archive, entries, shape.file_size, true, code_page);
}

}  // namespace maf
