/*
 * Surveys an archive that may be damaged, to find which members can still be extracted and why the
 * others cannot, then extracts just those. ReadRecords takes the count and whichever directory
 * records lie whole in the file, recording damage as text in the survey instead of throwing.
 * JudgePlaces then gives a reason to each member whose data has a negative field, runs past the
 * end, lies in the directory or overlaps another member. SalvageSurvey's counters and LossMessages
 * report the outcome, and ExtractRecoverable passes the recoverable members to ExtractEntries.
 */
#include "salvage.h"

#include <algorithm>
#include <memory>

#include "codepage.h"
#include "errors.h"

namespace maf {
namespace {

// Records read per call: large reads, bounded memory.
constexpr std::size_t kRecordsPerRead = 4096;

// Computed in 64 bits, so an offset and a size near the 32-bit limit do not overflow.
std::int64_t End(const TFileNfo& entry) { return std::int64_t{entry.offset} + entry.size; }

// Gives a byte range with the last byte included: offset 100 and size 50 give "bytes 100 to 149".
// An empty member has no last byte, so only its offset is shown.
std::string Span(const TFileNfo& entry) {
  if (entry.size == 0) return "0 bytes at byte " + std::to_string(entry.offset);
  return "bytes " + std::to_string(entry.offset) + " to " + std::to_string(End(entry) - 1);
}

// Messages number members from 1, while position counts from 0.
std::string Member(std::size_t position, const TFileNfo& entry) {
  return "member " + std::to_string(position + 1) + " \"" + NameToUtf8(entry.fn) + "\"";
}

// Reads the count and the records the file holds whole into `survey`.
void ReadRecords(ByteSource& source, const std::filesystem::path& archive, SalvageSurvey& survey) {
  survey.file_size = source.Size();
  // Unlike the reader's ReadCount, a short file or a negative count leaves a fault and no members
  // instead of throwing, so the survey can still be reported.
  if (survey.file_size < kCountSize) {
    survey.faults.push_back("it is shorter than 4 bytes, so it holds no member count");
    return;
  }
  unsigned char count_bytes[kCountSize];
  if (source.ReadAt(0, count_bytes, kCountSize) != kCountSize) throw ReadError(archive);
  survey.count = DecodeInt32(count_bytes);
  if (survey.count < 0) {
    survey.faults.push_back("its member count " + std::to_string(survey.count) + " is negative");
    return;
  }
  const auto count = static_cast<std::uint64_t>(survey.count);
  // Reads only the records that lie whole after the count. With a count of 5 but room for 2.5
  // records, whole is 2: the fault is noted and those 2 records are still read. file_size is at
  // least kCountSize here, so the subtraction cannot wrap.
  const std::uint64_t whole = std::min(count, (survey.file_size - kCountSize) / kRecordSize);
  if (whole < count) {
    survey.faults.push_back("its directory of " + std::to_string(count) + " members needs " +
                            std::to_string(DataStart(count)) + " bytes, but the file has " +
                            std::to_string(survey.file_size));
  }
  const auto records = static_cast<std::size_t>(whole);
  survey.members.reserve(records);
  const std::size_t batch = std::min(records, kRecordsPerRead);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[batch * kRecordSize + 1]);
  for (std::size_t first = 0; first < records; first += batch) {
    const std::size_t n = std::min(records - first, batch);
    const std::size_t bytes = n * kRecordSize;
    if (source.ReadAt(kCountSize + std::uint64_t{kRecordSize} * first, buffer.get(), bytes) !=
        bytes) {
      throw ReadError(archive);
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Each member keeps its directory index as its position and starts with no reason for loss.
      survey.members.push_back({first + i, DecodeRecord(buffer.get() + i * kRecordSize), {}});
    }
  }
}

// Marks every member whose data cannot be where its record says.
void JudgePlaces(SalvageSurvey& survey) {
  // The end of the directory comes from the declared count even when fewer records were read, so
  // data placed where the missing records belong is also judged to be inside the directory.
  const auto data_start =
      static_cast<std::int64_t>(DataStart(static_cast<std::uint64_t>(survey.count)));
  const auto file_size = static_cast<std::int64_t>(survey.file_size);
  // Members that claim bytes: those with data, inside the file, after the
  // directory. Sorted by (offset, position) as 64-bit keys.
  std::vector<std::uint64_t> claims;
  for (SalvageMember& member : survey.members) {
    const TFileNfo& entry = member.record;
    // The first test that fails gives the reason, so this order decides which reason is shown when
    // several apply. A member of size zero with a valid offset claims no bytes and so never
    // overlaps another.
    if (entry.size < 0) {
      member.lost = "its size is negative (" + std::to_string(entry.size) + ")";
    } else if (entry.offset < 0) {
      member.lost = "its offset is negative (" + std::to_string(entry.offset) + ")";
    } else if (End(entry) > file_size) {
      member.lost = "its data (" + Span(entry) + ") lies beyond the end of the file (" +
                    std::to_string(file_size) + " bytes)";
    } else if (entry.size > 0 && entry.offset < data_start) {
      member.lost = "its data (" + Span(entry) +
                    ") lies inside the count and directory (bytes 0 to " +
                    std::to_string(data_start - 1) + ")";
    } else if (entry.size > 0) {
      // The offset, non-negative and below 2^31, fills the high half and the position fills the
      // low half. Sorting the keys therefore orders claims by offset and then by directory order.
      claims.push_back((static_cast<std::uint64_t>(entry.offset) << 32) | member.position);
    }
  }
  std::sort(claims.begin(), claims.end());
  // Whenever a member starts before the furthest end seen so far, it and
  // the member that reaches that end overlap. Every member that overlaps
  // some other is found this way: either it starts inside the reach of the
  // ones before it, or it is the one reaching furthest when a later one
  // starts inside it, or it overlaps one of those.
  std::int64_t reach = data_start;
  std::size_t reacher = 0;
  bool any = false;
  const auto overlap = [&](std::size_t member, std::size_t other) {
    SalvageMember& m = survey.members[member];
    // A member keeps the first reason found for it; later overlaps do not replace that message.
    if (!m.lost.empty()) return;
    const SalvageMember& o = survey.members[other];
    m.lost = "its data (" + Span(m.record) + ") overlaps that of " + Member(other, o.record) +
             " (" + Span(o.record) + ")";
  };
  // Example: A at 100 with size 50, B at 120 with size 10, C at 140 with size 20. A sets the reach
  // to 150. B starts before 150, so A and B are each marked against the other. C starts before 150
  // and is marked against A, whose first reason stays. C then becomes the reacher, with its end at
  // 160.
  for (const std::uint64_t key : claims) {
    const std::size_t i = key & 0xFFFFFFFFu;
    const TFileNfo& entry = survey.members[i].record;
    // Two members at the same offset also meet this test, since the first one's size is positive
    // and its end lies past the shared offset.
    if (any && entry.offset < reach) {
      overlap(i, reacher);
      overlap(reacher, i);
    }
    if (!any || End(entry) > reach) {
      reach = End(entry);
      reacher = i;
      any = true;
    }
  }
}

}  // namespace

std::uint64_t SalvageSurvey::missing_records() const {
  // These are the records the count declares but the file does not hold whole; a count of zero or
  // less gives none.
  return count > 0 ? static_cast<std::uint64_t>(count) - members.size() : 0;
}

bool SalvageSurvey::first_missing_cut() const {
  // True when the file goes on past the last whole record, so the first missing record is partly
  // there rather than wholly absent.
  return missing_records() > 0 && DataStart(members.size()) < file_size;
}

std::size_t SalvageSurvey::recoverable_count() const {
  return static_cast<std::size_t>(
      std::count_if(members.begin(), members.end(), [](const auto& m) { return m.recoverable(); }));
}

std::uint64_t SalvageSurvey::lost_count() const {
  // Members that were read but are not recoverable, plus every record that could not be read.
  return members.size() - recoverable_count() + missing_records();
}

std::uint64_t SalvageSurvey::recoverable_bytes() const {
  std::uint64_t bytes = 0;
  for (const SalvageMember& m : members) {
    if (m.recoverable()) bytes += static_cast<std::uint64_t>(m.record.size);
  }
  return bytes;
}

std::vector<std::string> SalvageSurvey::LossMessages() const {
  // The file-level faults come first, then one line for each unrecoverable member, then the
  // missing records.
  std::vector<std::string> lines = faults;
  for (const SalvageMember& m : members) {
    if (!m.recoverable()) lines.push_back(Member(m.position, m.record) + ": " + m.lost);
  }
  // With a count of 5, 2 records read and part of the third present, this gives "member 3 ... cut
  // short", then "members 4 to 5". Without the partial record it gives "members 3 to 5". If the
  // cut record is the only one missing, first passes last and nothing more is added.
  std::uint64_t first = members.size() + 1;  // counted from 1, as messages count
  const std::uint64_t last = members.size() + missing_records();
  if (first_missing_cut()) {
    lines.push_back("member " + std::to_string(first) +
                    ": its directory record is cut short by the end of the file");
    ++first;
  }
  if (first == last) {
    lines.push_back("member " + std::to_string(first) +
                    ": its directory record lies beyond the end of the file");
  } else if (first < last) {
    lines.push_back("members " + std::to_string(first) + " to " + std::to_string(last) +
                    ": their directory records lie beyond the end of the file");
  }
  return lines;
}

SalvageSurvey SurveyArchive(ByteSource& source, const std::filesystem::path& archive) {
  SalvageSurvey survey;
  ReadRecords(source, archive, survey);
  // JudgePlaces is skipped for a negative count, which ReadRecords has already recorded as a fault
  // and for which DataStart has no meaning.
  if (survey.count >= 0) JudgePlaces(survey);
  return survey;
}

SalvageSurvey SurveyArchive(const std::filesystem::path& path) {
  FileSource source(path);
  return SurveyArchive(source, path);
}

std::size_t ExtractRecoverable(const std::filesystem::path& archive_path,
                               const SalvageSurvey& survey,
                               const std::filesystem::path& destination,
                               const ProgressCallback& progress, const WrittenCallback& written) {
  // Copies only the recoverable records and gives ExtractEntries the indices 0 to n-1 in directory
  // order, so each of them is extracted. The archive is reopened by path, and the records come
  // from the survey rather than from a fresh read of the directory.
  std::vector<TFileNfo> entries;
  for (const SalvageMember& m : survey.members) {
    if (m.recoverable()) entries.push_back(m.record);
  }
  std::vector<std::size_t> indices(entries.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  FileSource source(archive_path);
  return ExtractEntries(source, entries, indices, destination, progress, written);
}

}  // namespace maf
