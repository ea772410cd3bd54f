/*
 * Keeps the state of one opened archive over the global maf::FileTable, which
 * maf::ReadArchiveAsFarAsItGoes fills. Open must run before the other queries: until then, and
 * after Close, size() is 0, so entry() and every per-member call throw std::out_of_range. lost_
 * holds one reason per member when the reader reported losses, and stays empty when none were
 * reported. Lost members are left out of the recoverable counts and sets, and Sentence turns their
 * reasons into display text.
 */
#include "app/open_archive.h"

#include <algorithm>
#include <stdexcept>

#include "maf/errors.h"
#include "maf/names.h"
#include "maf/reader.h"

namespace app {

maf::ArchiveDamage OpenArchive::Open(const std::filesystem::path& path, maf::CodePage code_page) {
  // Resetting first also zeroes total_size_, which the loop below only adds to.
  Close();
  maf::ArchiveDamage damage = maf::ReadArchiveAsFarAsItGoes(path, code_page);
  // Not even one record to list: refused as a whole.
  if (maf::FileTable.empty() && !damage.sound()) {
    // The archive is refused only when the table is empty and damage was reported; the first
    // damage message becomes the reason.
    throw maf::DamagedArchive(path, damage.messages.front());
  }
  open_ = true;
  damaged_ = !damage.sound();
  path_ = path;
  code_page_ = code_page;
  lost_ = damage.lost;
  for (const maf::TFileNfo& entry : maf::FileTable) {
    // Negative sizes count as 0, so one bad record cannot shrink the total.
    total_size_ += static_cast<std::uint64_t>(std::max(entry.size, 0));
  }
  return damage;
}

void OpenArchive::Close() {
  open_ = false;
  damaged_ = false;
  path_.clear();
  lost_.clear();
  total_size_ = 0;
}

// Gating on open_ hides any table contents left in the global after Close.
std::size_t OpenArchive::size() const { return open_ ? maf::FileTable.size() : 0; }

const maf::TFileNfo& OpenArchive::entry(std::size_t member) const {
  if (member >= size()) throw std::out_of_range("no member at this position");
  return maf::FileTable[member];
}

maf::CodePageGuess OpenArchive::GuessCodePage() const {
  return maf::DetectCodePage(maf::FileTable);
}

std::u16string OpenArchive::StoredName(std::size_t member) const {
  return maf::DecodeName(entry(member).fn, code_page_);
}

std::u16string OpenArchive::DisplayName(std::size_t member) const {
  return maf::DisplayName(StoredName(member));
}

std::string OpenArchive::LostReason(std::size_t member) const {
  // A recoverable member gives an empty string, so callers can test with empty().
  return Recoverable(member) ? std::string() : Sentence(lost_[member]);
}

std::size_t OpenArchive::RecoverableCount() const {
  // With no lost list, every member counts as recoverable.
  if (lost_.empty()) return size();
  return static_cast<std::size_t>(std::count_if(
      lost_.begin(), lost_.end(), [](const std::string& reason) { return reason.empty(); }));
}

std::optional<MemberSet> OpenArchive::RecoverableMembers(std::vector<std::size_t> members) const {
  MemberSet set;
  if (lost_.empty()) {
    // With no lost list, the positions pass through unchecked and records stays empty.
    set.members = std::move(members);
    return set;
  }
  std::erase_if(members,
                [this](std::size_t member) { return member >= size() || !Recoverable(member); });
  // nullopt tells the caller nothing selected can be extracted.
  if (members.empty()) return std::nullopt;
  set.records.reserve(members.size());
  // Records are copied in the same order as members, so the two vectors pair up by index.
  for (const std::size_t member : members) set.records.push_back(maf::FileTable[member]);
  set.members = std::move(members);
  return set;
}

// Turns a reader message into display text, e.g. "bad header" becomes "Bad header.". Only an ASCII
// lowercase first letter is raised, and an empty line is returned as is.
std::string Sentence(std::string line) {
  if (line.empty()) return line;
  if (line.front() >= 'a' && line.front() <= 'z')
    line.front() = static_cast<char>(line.front() - 'a' + 'A');
  if (line.back() != '.') line += '.';
  return line;
}

}  // namespace app
