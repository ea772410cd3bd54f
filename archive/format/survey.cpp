#include "maf/survey.h"

#include <algorithm>
#include <memory>

#include "format/directory_scan.h"
#include "format/fault_texts.h"
#include "maf/check.h"
#include "maf/errors.h"
#include "maf/names.h"

namespace maf {
namespace {

std::int64_t End(const TFileNfo& entry) { return std::int64_t{entry.offset} + entry.size; }

std::string Member(std::size_t position, const TFileNfo& entry, CodePage code_page) {
  return detail::MemberLabel(position, EscapedName(entry.fn, code_page));
}

// Reads the count and the records the file holds whole into `survey`.
void ReadRecords(ByteSource& source, const std::filesystem::path& archive, SalvageSurvey& survey) {
  const detail::DirectoryShape shape = detail::ReadShape(source, archive);
  survey.file_size = shape.file_size;
  survey.count = shape.file_size < kCountSize ? -1 : shape.count;
  if (!shape.fault.empty()) survey.faults.push_back(shape.fault);
  if (!shape.has_records) return;
  survey.members.reserve(shape.whole_records);
  detail::VisitRecordBytes(source, archive, shape.whole_records, [&](const unsigned char* record) {
    survey.members.push_back({survey.members.size(), DecodeRecord(record), {}});
  });
}

// Marks every member whose data cannot be where its record says.
void JudgePlaces(SalvageSurvey& survey, CodePage code_page) {
  const auto data_start =
      static_cast<std::int64_t>(DataStart(static_cast<std::uint64_t>(survey.count)));
  const auto file_size = static_cast<std::int64_t>(survey.file_size);
  // The members that claim bytes: with data, inside the file, after the
  // directory. Only these can take another member's bytes.
  std::vector<TFileNfo> claims;
  std::vector<std::size_t> claimant;
  for (SalvageMember& member : survey.members) {
    const TFileNfo& entry = member.record;
    if (entry.size < 0) {
      member.lost = detail::NegativeSizeReason(entry.size);
    } else if (entry.offset < 0) {
      member.lost = detail::NegativeOffsetReason(entry.offset);
    } else if (End(entry) > file_size) {
      member.lost = detail::BeyondEndReason(entry.size, entry.offset, survey.file_size);
    } else if (entry.size > 0 && entry.offset < data_start) {
      member.lost = detail::InsideDirectoryReason(entry.size, entry.offset,
                                                  static_cast<std::uint64_t>(data_start));
    } else if (entry.size > 0) {
      claims.push_back({{}, entry.size, entry.offset});
      claimant.push_back(member.position);
    }
  }
  // FindOverlaps names, for every member that starts inside the reach of
  // those before it, the one reaching furthest. Both are lost, and that
  // finds every member that overlaps another: it either starts inside the
  // reach of those before it, or reaches furthest when a later one starts
  // inside it, or overlaps one that does. (The claims all start after the
  // directory, so none is said to overlap it.)
  const auto lose = [&](std::size_t member, std::size_t other) {
    SalvageMember& m = survey.members[claimant[member]];
    if (!m.lost.empty()) return;
    const SalvageMember& o = survey.members[claimant[other]];
    m.lost = detail::OverlapReason(m.record.size, m.record.offset,
                                   Member(o.position, o.record, code_page), o.record.size,
                                   o.record.offset);
  };
  for (const Overlap& overlap : FindOverlaps(claims)) {
    if (overlap.other < 0) continue;
    const auto other = static_cast<std::size_t>(overlap.other);
    lose(overlap.member, other);
    lose(other, overlap.member);
  }
}

// True when every member's data lies inside the file after the directory,
// each after the one before: then no member can be lost, which is what our
// writer makes, and nothing needs judging member by member.
bool DataInOrder(const std::vector<TFileNfo>& entries, std::uint64_t file_size) {
  const auto data_start = static_cast<std::int64_t>(DataStart(entries.size()));
  const auto size = static_cast<std::int64_t>(file_size);
  std::int64_t previous_end = data_start;
  for (const TFileNfo& entry : entries) {
    if (entry.size < 0 || entry.offset < 0 || End(entry) > size) return false;
    if (entry.size == 0) continue;
    if (entry.offset < previous_end) return false;
    previous_end = End(entry);
  }
  return true;
}

}  // namespace

std::uint64_t SalvageSurvey::missing_records() const {
  return count > 0 ? static_cast<std::uint64_t>(count) - members.size() : 0;
}

bool SalvageSurvey::first_missing_cut() const {
  return missing_records() > 0 && DataStart(members.size()) < file_size;
}

std::size_t SalvageSurvey::recoverable_count() const {
  return static_cast<std::size_t>(
      std::count_if(members.begin(), members.end(), [](const auto& m) { return m.recoverable(); }));
}

std::uint64_t SalvageSurvey::lost_count() const {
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
  std::vector<std::string> lines = faults;
  for (const SalvageMember& m : members) {
    if (!m.recoverable()) {
      lines.push_back(detail::MemberFaultLine(Member(m.position, m.record, code_page), m.lost));
    }
  }
  std::uint64_t first = members.size() + 1;  // counted from 1, as messages count
  const std::uint64_t last = members.size() + missing_records();
  if (first_missing_cut()) lines.push_back(detail::CutRecordLine(first++));
  if (first <= last) lines.push_back(detail::MissingRecordsLine(first, last));
  return lines;
}

SalvageSurvey SurveyArchive(ByteSource& source, const std::filesystem::path& archive,
                            CodePage code_page) {
  SalvageSurvey survey;
  survey.code_page = code_page;
  ReadRecords(source, archive, survey);
  if (survey.count >= 0) JudgePlaces(survey, code_page);
  return survey;
}

SalvageSurvey SurveyArchive(const std::filesystem::path& path, CodePage code_page) {
  FileSource source(path);
  return SurveyArchive(source, path, code_page);
}

ArchiveDamage ReadArchiveAsFarAsItGoes(const std::filesystem::path& path, CodePage code_page) {
  FileTable.clear();
  FileCount = 0;
  FileSource source(path);
  SalvageSurvey survey;
  try {
    std::vector<TFileNfo> entries = ReadDirectory(source, path);
    const std::uint64_t file_size = source.Size();
    if (DataInOrder(entries, file_size)) {
      FileTable = std::move(entries);
      FileCount = static_cast<std::int32_t>(FileTable.size());
      return {};
    }
    survey.code_page = code_page;
    survey.file_size = file_size;
    survey.count = static_cast<std::int64_t>(entries.size());
    survey.members.reserve(entries.size());
    for (TFileNfo& entry : entries) {
      survey.members.push_back({survey.members.size(), std::move(entry), {}});
    }
    JudgePlaces(survey, code_page);
  } catch (const DamagedArchiveError&) {
    // The directory itself is damaged: take the records the file holds.
    survey = SurveyArchive(source, path, code_page);
  }
  ArchiveDamage damage;
  damage.messages = survey.LossMessages();
  FileTable.reserve(survey.members.size());
  if (!damage.messages.empty()) damage.lost.reserve(survey.members.size());
  for (SalvageMember& member : survey.members) {
    FileTable.push_back(std::move(member.record));
    if (!damage.messages.empty()) damage.lost.push_back(std::move(member.lost));
  }
  FileCount = static_cast<std::int32_t>(FileTable.size());
  return damage;
}

}  // namespace maf
