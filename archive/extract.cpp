#include "extract.h"

#include <memory>

#include "codepage.h"
#include "errors.h"
#include "names.h"
#include "numbered_names.h"
#include "pending_file.h"
#include "reader.h"

namespace maf {
namespace {

constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;
// Members up to this size are written from a block of the archive read
// ahead, so that a run of small members costs one read rather than one
// kernel copy each.
constexpr std::uint64_t kSmallMember = std::uint64_t{64} << 10;
constexpr std::size_t kReadAhead = std::size_t{1} << 20;

// A block of the archive's bytes read ahead for small members.
class ReadAhead {
 public:
  // The `size` bytes at `offset` (lying inside the archive), from the block
  // when it holds them, otherwise from a new block starting there.
  const char* Get(File& archive, std::uint64_t archive_size, std::uint64_t offset,
                  std::size_t size) {
    if (offset >= start_ && offset - start_ + size <= length_) {
      return buffer_.get() + (offset - start_);
    }
    if (!buffer_) buffer_ = std::make_unique<char[]>(kReadAhead);
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, archive_size - offset));
    length_ = archive.ReadAt(offset, buffer_.get(), std::max(want, size));
    start_ = offset;
    if (length_ < size) throw ReadError(archive.path());
    return buffer_.get();
  }

 private:
  std::unique_ptr<char[]> buffer_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

// Writes the data of `member` into `folder` under SafeFileName of its stored
// name, numbered when that name is taken; returns the path written. The
// bytes go to a pending file named only when complete.
std::filesystem::path ExtractMember(File& archive, std::uint64_t archive_size,
                                    const TFileNfo& member, Folder& folder, NumberedNames& names,
                                    ReadAhead& read_ahead, const ProgressCallback& progress) {
  CheckMemberData(member, archive_size, archive.path());
  const std::string name = SafeFileName(member.fn);
  const auto size = static_cast<std::uint64_t>(member.size);
  const auto offset = static_cast<std::uint64_t>(member.offset);

  PendingFile pending(folder, ".maf", name);
  std::uint64_t done = 0;
  if (size > 0 && size <= kSmallMember) {
    if (progress && !progress(0, size, name)) throw Cancelled();
    const auto small = static_cast<std::size_t>(size);
    pending.file().Write(read_ahead.Get(archive, archive_size, offset, small), small);
    done = size;
  }
  while (done < size) {
    if (progress && !progress(done, size, name)) throw Cancelled();
    const std::uint64_t step = std::min(size - done, kProgressStep);
    const std::uint64_t got = pending.file().AppendFrom(archive, offset + done, step);
    if (got < step) throw ReadError(archive.path());
    done += got;
  }
  if (progress && !progress(done, size, name)) throw Cancelled();
  const std::string written =
      names.Take(name, [&](const std::string& candidate) { return pending.CommitNew(candidate); });
  return folder.path() / Utf8ToPath(written);
}

}  // namespace

std::size_t ExtractEntries(FileSource& source, const std::vector<TFileNfo>& entries,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  const std::uint64_t archive_size = source.Size();
  std::uint64_t total = 0;
  for (const std::size_t index : indices)
    total += static_cast<std::uint64_t>(std::max(entries.at(index).size, 0));

  Folder folder(destination);
  NumberedNames names;
  ReadAhead read_ahead;
  std::uint64_t finished = 0;
  for (const std::size_t index : indices) {
    const TFileNfo& entry = entries[index];
    // Checked here too, where the member's position is known for the message.
    CheckMemberData(entry, index, archive_size, source.file().path());
    ProgressCallback member_progress;
    if (progress) {
      member_progress = [&](std::uint64_t done, std::uint64_t, std::string_view name) {
        return progress(finished + done, total, name);
      };
    }
    const std::filesystem::path path = ExtractMember(source.file(), archive_size, entry, folder,
                                                     names, read_ahead, member_progress);
    finished += static_cast<std::uint64_t>(entry.size);
    if (written) written(path);
  }
  return indices.size();
}

std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  FileSource source(archive_path);
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive_path);
  CheckOverlaps(entries, archive_path);
  std::vector<std::size_t> indices(entries.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  return ExtractEntries(source, entries, indices, destination, progress, written);
}

std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  FileSource source(archive_path);
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive_path);
  CheckOverlaps(entries, archive_path);
  return ExtractEntries(source, entries, indices, destination, progress, written);
}

std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent,
                                         const std::string& name) {
  for (int n = 1;; ++n) {
    const std::filesystem::path candidate =
        parent / Utf8ToPath(n == 1 ? name : name + " (" + std::to_string(n) + ")");
    if (MakeFolder(candidate)) return candidate;
  }
}

}  // namespace maf
