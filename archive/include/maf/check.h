// Checking that an archive is sound, and what is wrong with one that is
// not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"
#include "maf/reader.h"

namespace maf {

// Throws DamagedArchiveError naming `archive` and the member when the
// member's data does not lie wholly inside an archive of `archive_size`
// bytes: a negative size or offset, or data past the end. `position` is the
// member's place in directory order, counted from 0; the message counts
// from 1, as the lines of a listing are counted. Without a position the
// message names the member by its name alone. Names in messages are read
// in `code_page`.
void CheckMemberData(const TFileNfo& member, std::size_t position, std::uint64_t archive_size,
                     const std::filesystem::path& archive,
                     CodePage code_page = CodePage::Default());
void CheckMemberData(const TFileNfo& member, std::uint64_t archive_size,
                     const std::filesystem::path& archive,
                     CodePage code_page = CodePage::Default());

struct ArchiveSummary {
  std::int32_t count = 0;       // the member count as stored; 0 when the file has none
  std::uint64_t data_size = 0;  // sum of the members' sizes that are not negative
  std::uint64_t file_size = 0;
};

// One way in which an archive differs from what our writer writes.
struct ArchiveFault {
  std::int64_t member = -1;  // position in directory order; -1: the archive as a whole
  // One line, UTF-8, naming the member and what is wrong, without the
  // archive's name: "the data of member 2 "C:\\b.txt" (bytes 849 to 851) lies
  // beyond the end of the file, which has 850 bytes". Members are counted
  // from 1 here; names are escaped as EscapedName does.
  // DamagedArchive(archive, message) makes the line to show.
  std::string message;
};

struct ArchiveCheck {
  ArchiveSummary summary;
  std::vector<ArchiveFault> faults;  // members in directory order, then the archive as a whole
  bool sound() const { return faults.empty(); }
};

// Checks that the archive is one our writer could have written: a count
// that is not negative, a directory the file holds wholly, member 0's data
// starting right after the directory, each next member's data starting
// where the previous one's ends, and the file ending where the last
// member's data ends (an archive of no members is exactly 4 bytes). Every
// fault is reported, not only the first, each member's in directory order:
// a negative size or offset, data that starts inside the count and
// directory, lies beyond the end of the file or overlaps another member's,
// a gap before a member's data, data that starts before the end of the
// previous member's; then bytes after the last member's data. A file too
// short for its count or its directory is one fault of the archive as a
// whole, and its members are not checked. Reads the directory once, and
// then the names of the members it blames; memory grows by about 24 bytes
// a member. Names in messages are read in `code_page`. Throws OpenError, or
// ReadError when the source delivers fewer bytes than its size promised.
ArchiveCheck CheckArchive(ByteSource& source, const std::filesystem::path& archive,
                          CodePage code_page = CodePage::Default());
ArchiveCheck CheckArchive(const std::filesystem::path& path,
                          CodePage code_page = CodePage::Default());

// CheckArchive for callers that want sound archives only: throws
// DamagedArchiveError with the first fault, and as CheckArchive throws.
ArchiveSummary VerifyArchive(ByteSource& source, const std::filesystem::path& archive);
ArchiveSummary VerifyArchive(const std::filesystem::path& path);

// Hands every whole record of the archive to `visit`, in directory order,
// as ForEachRecord does, and returns what makes members come out wrong:
// a negative size or offset, data inside the count and directory, beyond
// the end of the file or overlapping another member's, in directory order.
// A directory that the file holds only in part is listed as far as it goes
// and is then the one fault returned; a file with no count or a negative
// one lists nothing and is the one fault returned. Gaps, order and trailing
// bytes are CheckArchive's business: they damage no member. For a sound
// archive this costs one comparison a record more than ForEachRecord; the
// whole check runs only when a record is out of place. Throws as
// CheckArchive does.
std::vector<ArchiveFault> ListArchive(ByteSource& source, const std::filesystem::path& archive,
                                      const std::function<void(const TFileNfo&)>& visit,
                                      CodePage code_page = CodePage::Default());

// A member whose data overlaps something else's.
struct Overlap {
  std::size_t member;  // position in directory order
  // The member whose data it overlaps (the one reaching furthest of those
  // that start no later), or -1 for the count and directory.
  std::int64_t other;
};

// The members of the directory `entries` whose data overlaps the count and
// directory or the data of a member that starts no later (the earlier in
// directory order when both start at the same byte), each once, in
// directory order. Data of two members never overlaps but one of them is
// returned. Members of size 0 overlap nothing; members with a negative size
// or offset are left out. O(N log N) in time, linear in memory.
std::vector<Overlap> FindOverlaps(std::span<const TFileNfo> entries);

// Throws PossibleArchiveBomb naming the first member that FindOverlaps
// returns, if any, and the member or the directory its data overlaps.
void CheckOverlaps(std::span<const TFileNfo> entries, const std::filesystem::path& archive,
                   CodePage code_page = CodePage::Default());

// CheckOverlaps for a directory of places; the names of the members it
// blames are read from `source`. Throws PossibleArchiveBomb, or ReadError.
void CheckOverlaps(std::span<const MemberPlace> places, ByteSource& source,
                   const std::filesystem::path& archive, CodePage code_page = CodePage::Default());

}  // namespace maf
