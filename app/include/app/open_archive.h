// The archive a window has open: its directory as far as it could be read
// (maf::FileTable), the code page its names are read in, what is damaged,
// and which members can be taken out. Names are decoded when asked for, so
// that opening a million members costs no million names up front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"
#include "maf/survey.h"

namespace app {

// Members of the open archive to take out: their positions in the
// directory and, when the archive is damaged, their records as they were
// read when it was opened (its directory cannot be read whole again).
struct MemberSet {
  std::vector<std::size_t> members;
  std::vector<maf::TFileNfo> records;  // empty: read them from the directory
};

class OpenArchive {
 public:
  // Reads the directory of the archive at `path` as far as it goes, its
  // names read in `code_page`, and keeps what is damaged. Throws what
  // maf::ReadArchiveAsFarAsItGoes throws, and DamagedArchiveError when not
  // even one record can be read; nothing is open then.
  maf::ArchiveDamage Open(const std::filesystem::path& path, maf::CodePage code_page);
  // Has nothing open.
  void Close();

  bool is_open() const { return open_; }
  const std::filesystem::path& path() const { return path_; }
  // The members listed: every record read whole.
  std::size_t size() const;
  const maf::TFileNfo& entry(std::size_t member) const;

  maf::CodePage code_page() const { return code_page_; }
  void SetCodePage(maf::CodePage code_page) { code_page_ = code_page; }
  // The code page the detector finds for the stored names.
  maf::CodePageGuess GuessCodePage() const;

  // The stored name of `member` and its display name (the last part), read
  // in code_page().
  std::u16string StoredName(std::size_t member) const;
  std::u16string DisplayName(std::size_t member) const;

  // Whether anything is damaged: the archive can then be read from but not
  // changed.
  bool damaged() const { return damaged_; }
  // False for a member of a damaged archive whose data cannot be read.
  bool Recoverable(std::size_t member) const {
    return member >= lost_.size() || lost_[member].empty();
  }
  // Why `member` cannot be taken out, as a sentence; empty when it can.
  std::string LostReason(std::size_t member) const;
  // How many of the members listed can be taken out.
  std::size_t RecoverableCount() const;
  // `members` (positions in the directory, in the order to take them out)
  // without those that cannot be taken out, with their records when the
  // archive is damaged; nullopt when it is and none of them can be.
  std::optional<MemberSet> RecoverableMembers(std::vector<std::size_t> members) const;
  // The sum of the members' sizes.
  std::uint64_t TotalSize() const { return total_size_; }

 private:
  bool open_ = false;
  bool damaged_ = false;
  std::filesystem::path path_;
  maf::CodePage code_page_ = maf::CodePage::Default();
  std::vector<std::string> lost_;  // as the library words each loss
  std::uint64_t total_size_ = 0;
};

// A line of the library's (which starts in lower case and has no full stop)
// as a sentence of its own: the first letter in upper case, and a full stop
// at the end unless it ends with one.
std::string Sentence(std::string line);

}  // namespace app
