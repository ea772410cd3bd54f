// What a damaged archive still holds: a survey of its directory that
// judges every member without reading member data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"
#include "maf/reader.h"

namespace maf {

// A member whose directory record the file holds whole.
struct SalvageMember {
  std::size_t position = 0;  // in directory order, from 0
  TFileNfo record;
  // Why its data cannot be taken out, one line of UTF-8 that names no
  // member ("its data (bytes 900 to 999) lies beyond the end of the file
  // (950 bytes)"); empty when it can.
  std::string lost;
  bool recoverable() const { return lost.empty(); }
};

// What an archive still holds, member by member.
//
// A member is recoverable when its record is whole, its size and offset are
// not negative, and its data lies wholly inside the file, after the count
// and directory, and overlaps no other such member's data. Members whose
// data is lost for another reason (beyond the end of the file, inside the
// directory) claim no bytes: a record whose size was garbled into a huge
// one does not take the members after it down with it. Members of size 0
// overlap nothing.
struct SalvageSurvey {
  std::uint64_t file_size = 0;
  // The member count as stored; -1 when the file is too short to hold one.
  std::int64_t count = -1;
  // One per record the file holds whole, in directory order.
  std::vector<SalvageMember> members;
  // What is damaged in the archive as a whole, one line each, naming no
  // member: a file too short for a count, a negative count, a directory
  // the file holds only in part.
  std::vector<std::string> faults;
  // The code page the names were read in for the messages.
  CodePage code_page = CodePage::Default();

  // Members the count announces whose records the file does not hold
  // whole: positions members.size() onward. The first of them may be cut
  // in the middle (`first_missing_cut`); the others lie wholly beyond the
  // end of the file.
  std::uint64_t missing_records() const;
  bool first_missing_cut() const;

  std::size_t recoverable_count() const;
  // Members lost, those whose records are missing included.
  std::uint64_t lost_count() const;
  // The data bytes of the recoverable members.
  std::uint64_t recoverable_bytes() const;

  // Every loss as one line of UTF-8 naming what is lost, in directory
  // order: the faults of the archive as a whole, then each lost member
  // ("member 3 "C:\c.txt": its data ..."), then the missing records
  // ("members 5 to 9: their directory records lie beyond the end of the
  // file"). Empty when nothing is lost.
  std::vector<std::string> LossMessages() const;
};

// Surveys the archive in `source` (named `archive` in messages). Reads the
// count and the whole records, in large blocks; no member data. Memory
// grows with the records the file holds, never with the count it claims.
// Throws ReadError when the source delivers fewer bytes than its size
// promised; damage is never thrown, it is what the survey reports.
// Names in messages are read in `code_page`.
SalvageSurvey SurveyArchive(ByteSource& source, const std::filesystem::path& archive,
                            CodePage code_page = CodePage::Default());
// The same for the archive file at `path`; throws OpenError too.
SalvageSurvey SurveyArchive(const std::filesystem::path& path,
                            CodePage code_page = CodePage::Default());

// What ReadArchiveAsFarAsItGoes found damaged in the archive it read into
// FileTable.
struct ArchiveDamage {
  // Every loss as SalvageSurvey::LossMessages words them; empty when every
  // member the count announces can be taken out.
  std::vector<std::string> messages;
  // Why the member at each position of FileTable cannot be taken out, as
  // SalvageMember::lost words it; empty for those that can. Empty as a
  // whole when nothing is lost.
  std::vector<std::string> lost;

  bool sound() const { return messages.empty(); }
  bool recoverable(std::size_t position) const {
    return position >= lost.size() || lost[position].empty();
  }
};

// Reads the directory of the archive at `path` into FileTable as
// ReadArchive does, except that a damaged archive is read as far as it
// goes instead of refused: FileTable gets every record the file holds
// whole, and the result says which members are lost and why, as
// SurveyArchive judges them. For an archive whose members' data lie in
// order inside the file this costs one pass over FileTable and no memory
// more. Names in messages are read in `code_page`. Throws OpenError, or
// ReadError when the file delivers fewer bytes than its size promised.
ArchiveDamage ReadArchiveAsFarAsItGoes(const std::filesystem::path& path,
                                       CodePage code_page = CodePage::Default());

}  // namespace maf
