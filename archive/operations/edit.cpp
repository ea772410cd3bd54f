/*
 * Adds, deletes, renames and replaces members by rebuilding the whole archive. Each operation
 * opens the old archive for editing, reads its directory and builds the list of kept members with
 * their old names, sizes and offsets, then adjusts that list and hands it, with the still open
 * file and its identity, to BuildArchive. Indices and the new name are checked first, so a bad
 * request throws before BuildArchive is called.
 */
#include "maf/edit.h"

#include <string>

#include "maf/check.h"
#include "maf/errors.h"
#include "maf/format.h"
#include "maf/paths.h"
#include "maf/reader.h"
#include "operations/writer_private.h"
#include "system/file_io.h"

namespace maf {
namespace {

// An archive's bytes read through an open File, which is then handed on to
// the writer for copying.
class FileBytes : public ByteSource {
 public:
  // Lets ReadDirectory read through the same open File that is later moved into BuildArchive,
  // rather than through a second opening.
  explicit FileBytes(File& file) : file_(file) {}
  std::uint64_t Size() override { return file_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    return file_.ReadAt(offset, buffer, n);
  }

 private:
  File& file_;
};

struct OldArchive {
  File file;
  FileIdentity identity;  // as it was read
  std::vector<TFileNfo> entries;
  std::uint64_t size = 0;
};

// The archive to edit, locked from now until its successor is in place.
OldArchive OpenOld(const std::filesystem::path& path) {
  OldArchive old;
  old.file = File::OpenForEditing(path);
  // The identity is taken from the open file before its directory is read, and travels with it to
  // BuildArchive.
  old.identity = old.file.Identity();
  FileBytes bytes(old.file);
  old.entries = ReadDirectory(bytes, path);
  // This size is what Kept checks each member's data range against.
  old.size = old.file.Size();
  return old;
}

void CheckIndex(const OldArchive& old, std::size_t index, const std::filesystem::path& archive) {
  // Indices count from 0 but the message counts from 1: index 4 is reported as #5.
  if (index >= old.entries.size()) throw NoMemberError(archive, "#" + std::to_string(index + 1));
}

// The largest size_t matches no real index, so by default every member is checked.
constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);

// The members of `old` that are not `removed`, in order, each checked to
// lie inside the old archive, except the member at `replaced`, whose old
// data is not needed.
std::vector<KeptMember> Kept(const OldArchive& old, const std::vector<bool>& removed,
                             const std::filesystem::path& path, CodePage code_page,
                             std::size_t replaced = kNoMember) {
  std::vector<KeptMember> kept;
  kept.reserve(old.entries.size());
  for (std::size_t i = 0; i < old.entries.size(); ++i) {
    // An empty `removed` means nothing is removed, so callers that keep everything pass {}.
    if (!removed.empty() && removed[i]) continue;
    const TFileNfo& entry = old.entries[i];
    // The replaced member is not checked, since its new data comes from the source file.
    if (i != replaced) CheckMemberData(entry, i, old.size, path, code_page);
    // The last field stays empty for kept data; ReplaceMember sets it to the new source.
    kept.push_back({entry.fn, entry.size, static_cast<std::uint64_t>(entry.offset), {}});
  }
  return kept;
}

}  // namespace

void AddToArchive(const std::filesystem::path& archive_path, const PathList& files,
                  const WriteOptions& options) {
  OldArchive old = OpenOld(archive_path);
  std::vector<KeptMember> kept = Kept(old, {}, archive_path, options.code_page);
  BuildArchive(archive_path, std::move(old.file), old.identity, std::move(kept), files, options);
}

void DeleteFromArchive(const std::filesystem::path& archive_path,
                       const std::vector<std::size_t>& indices, const WriteOptions& options) {
  OldArchive old = OpenOld(archive_path);
  // Listing an index twice only sets its flag twice, so duplicates remove one member.
  std::vector<bool> removed(old.entries.size(), false);
  for (const std::size_t index : indices) {
    CheckIndex(old, index, archive_path);
    removed[index] = true;
  }
  std::vector<KeptMember> kept = Kept(old, removed, archive_path, options.code_page);
  BuildArchive(archive_path, std::move(old.file), old.identity, std::move(kept), {}, options);
}

std::string StoredNameFor(std::u16string_view new_name, CodePage code_page) {
  std::string bytes = EncodeText(new_name, code_page);
  // The text must come back unchanged from the code page, so a character that would be stored as a
  // best-fit character or "?" is refused.
  if (DecodeName(bytes, code_page) != new_name) {
    throw NameNotInCodePageError(Utf16ToUtf8(new_name), code_page.Name());
  }
  // A name that fits the code page may still be longer than a record holds.
  if (bytes.size() > kNameCapacity) throw NameTooLongError(Utf16ToUtf8(new_name), code_page.Name());
  return bytes;
}

void RenameMember(const std::filesystem::path& archive_path, std::size_t index,
                  std::u16string_view new_name, const WriteOptions& options) {
  // The name is checked before the archive is opened, so a bad name leaves it untouched.
  std::string bytes = StoredNameFor(new_name, options.code_page);
  OldArchive old = OpenOld(archive_path);
  CheckIndex(old, index, archive_path);
  std::vector<KeptMember> kept = Kept(old, {}, archive_path, options.code_page);
  // Nothing is removed, so kept holds every member in order and kept[index] is the one CheckIndex
  // accepted.
  kept[index].name = std::move(bytes);
  BuildArchive(archive_path, std::move(old.file), old.identity, std::move(kept), {}, options);
}

void ReplaceMember(const std::filesystem::path& archive_path, std::size_t index,
                   const std::filesystem::path& source_path, const WriteOptions& options) {
  OldArchive old = OpenOld(archive_path);
  CheckIndex(old, index, archive_path);
  // Passing `index` as replaced skips the data check for the member being replaced.
  std::vector<KeptMember> kept = Kept(old, {}, archive_path, options.code_page, index);
  kept[index].source = AbsolutePath(source_path);
  BuildArchive(archive_path, std::move(old.file), old.identity, std::move(kept), {}, options);
}

}  // namespace maf
