#include "extract.h"

#include <algorithm>
#include <memory>
#include <span>
#include <unordered_map>

#include "codepage.h"
#include "errors.h"
#include "names.h"
#include "numbered_names.h"
#include "pending_file.h"
#include "reader.h"

namespace maf {
namespace {

constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;
// The pieces ReadMemberData hands over.
constexpr std::uint64_t kMemberDataPiece = std::uint64_t{1} << 20;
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

// Writes the data of `member` into `folder` under `name`, numbered when
// that name is taken; returns the path written. The bytes go to a pending
// file named only when complete, so that a failure, a cancel or a killed
// process never leaves a short file under a member's name. A small member
// costs four system calls: the unnamed file's create, one write from the
// block read ahead, the link that names it, and the close.
std::filesystem::path ExtractMember(File& archive, std::uint64_t archive_size,
                                    const TFileNfo& member, const std::string& name, Folder& folder,
                                    NumberedNames& names, ReadAhead& read_ahead,
                                    const ProgressCallback& progress) {
  CheckMemberData(member, archive_size, archive.path());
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

// The folders below the destination that members with full paths go into.
// The folders of the member in hand stay open, each opened beneath the one
// before, so that the next member of the same folder opens nothing; the
// folder chosen for each wanted name is remembered, so that members that
// share a folder share it also when its name had to be numbered.
class FolderTree {
 public:
  explicit FolderTree(Folder& root) : root_(root) {}

  // The folder for the path `wanted` (folder names below the root), and the
  // files already named in it.
  Folder& Open(std::span<const std::string> wanted) {
    std::size_t same = 0;
    while (same < wanted.size() && same < wanted_.size() && wanted[same] == wanted_[same]) ++same;
    wanted_.resize(same);
    open_.resize(same);
    keys_.resize(same);
    for (std::size_t k = same; k < wanted.size(); ++k) {
      Folder& parent = k == 0 ? root_ : *open_[k - 1];
      const std::string parent_key = k == 0 ? std::string() : keys_[k - 1];
      std::string& chosen = chosen_[parent_key + '/' + wanted[k]];
      std::unique_ptr<Folder> folder;
      if (!chosen.empty()) folder = parent.OpenSubfolder(chosen);
      for (int n = 1; !folder; ++n) {
        chosen = n == 1 ? wanted[k] : NumberedName(wanted[k], n);
        folder = parent.OpenSubfolder(chosen);
      }
      wanted_.push_back(wanted[k]);
      keys_.push_back(parent_key + '/' + chosen);
      open_.push_back(std::move(folder));
    }
    return wanted.empty() ? root_ : *open_.back();
  }

  NumberedNames& NamesIn(std::span<const std::string> wanted) {
    return names_[wanted.empty() ? std::string() : keys_[wanted.size() - 1]];
  }

 private:
  Folder& root_;
  std::vector<std::string> wanted_;
  std::vector<std::unique_ptr<Folder>> open_;
  std::vector<std::string> keys_;  // "/a/b (2)": the folders' names as created
  std::unordered_map<std::string, std::string> chosen_;  // parent key + "/" + wanted -> name
  std::unordered_map<std::string, NumberedNames> names_;
};

// A directory the caller holds whole.
class HeldDirectory {
 public:
  explicit HeldDirectory(const std::vector<TFileNfo>& entries) : entries_(entries) {}
  // Throws std::out_of_range when `i` is not a member's.
  std::int32_t SizeOf(std::size_t i) const { return entries_.at(i).size; }
  const TFileNfo& Get(std::size_t i) { return entries_[i]; }

 private:
  const std::vector<TFileNfo>& entries_;
};

// A directory of which extraction keeps only the places (8 bytes a
// member); each member's name is read back from the archive when the
// member comes, with the records after it, so that the names of a million
// members are never all in memory at once. The size and offset used are
// the places', which the overlap check saw.
class DirectoryOnDisk {
 public:
  DirectoryOnDisk(FileSource& source, const std::filesystem::path& archive,
                  std::vector<MemberPlace> places)
      : source_(source), archive_(archive), places_(std::move(places)) {}

  std::int32_t SizeOf(std::size_t i) const { return places_.at(i).size; }

  const TFileNfo& Get(std::size_t i) {
    if (i < first_ || i >= first_ + count_) {
      count_ = std::min(kRecordsPerBlock, places_.size() - i);
      const std::size_t bytes = count_ * kRecordSize;
      if (!block_) block_ = std::make_unique<unsigned char[]>(kRecordsPerBlock * kRecordSize);
      if (source_.ReadAt(kCountSize + std::uint64_t{kRecordSize} * i, block_.get(), bytes) !=
          bytes) {
        throw ReadError(archive_);
      }
      first_ = i;
    }
    entry_ = DecodeRecord(block_.get() + (i - first_) * kRecordSize);
    entry_.size = places_[i].size;
    entry_.offset = places_[i].offset;
    return entry_;
  }

 private:
  // Records read at a time: few reads in directory order, little waste
  // in any other.
  static constexpr std::size_t kRecordsPerBlock = 64;

  FileSource& source_;
  const std::filesystem::path& archive_;
  std::vector<MemberPlace> places_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  TFileNfo entry_;
};

template <typename Directory>
std::size_t ExtractFrom(FileSource& source, Directory& directory,
                        const std::vector<std::size_t>& indices,
                        const std::filesystem::path& destination, const ExtractOptions& options) {
  const std::uint64_t archive_size = source.Size();
  std::uint64_t total = 0;
  for (const std::size_t index : indices)
    total += static_cast<std::uint64_t>(std::max(directory.SizeOf(index), 0));

  Folder folder(destination);
  FolderTree tree(folder);
  ReadAhead read_ahead;
  std::uint64_t finished = 0;
  for (const std::size_t index : indices) {
    const TFileNfo& entry = directory.Get(index);
    // Checked here too, where the member's position is known for the message.
    CheckMemberData(entry, index, archive_size, source.file().path(), options.code_page);
    ProgressCallback member_progress;
    if (options.progress) {
      member_progress = [&](std::uint64_t done, std::uint64_t, std::string_view name) {
        return options.progress(finished + done, total, name);
      };
    }
    std::filesystem::path path;
    if (options.full_paths) {
      const std::vector<std::string> parts = SafeRelativePath(entry.fn, options.code_page);
      const std::span<const std::string> folders(parts.data(), parts.size() - 1);
      Folder& target = tree.Open(folders);
      path = ExtractMember(source.file(), archive_size, entry, parts.back(), target,
                           tree.NamesIn(folders), read_ahead, member_progress);
    } else {
      path = ExtractMember(source.file(), archive_size, entry,
                           SafeFileName(entry.fn, options.code_page), folder, tree.NamesIn({}),
                           read_ahead, member_progress);
    }
    finished += static_cast<std::uint64_t>(entry.size);
    if (options.written) options.written(path);
  }
  return indices.size();
}

// Reads the places of the archive's members, refuses overlapping ones and
// extracts the members at `indices` (all when null).
std::size_t ExtractFromArchive(const std::filesystem::path& archive_path,
                               const std::vector<std::size_t>* indices,
                               const std::filesystem::path& destination,
                               const ExtractOptions& options) {
  FileSource source(archive_path);
  std::vector<MemberPlace> places = ReadPlaces(source, archive_path);
  CheckOverlaps(places, source, archive_path, options.code_page);
  std::vector<std::size_t> all;
  if (indices == nullptr) {
    all.resize(places.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    indices = &all;
  }
  DirectoryOnDisk directory(source, archive_path, std::move(places));
  return ExtractFrom(source, directory, *indices, destination, options);
}

}  // namespace

std::size_t ExtractEntries(FileSource& source, const std::vector<TFileNfo>& entries,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ExtractOptions& options) {
  HeldDirectory directory(entries);
  return ExtractFrom(source, directory, indices, destination, options);
}

std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  ExtractOptions options;
  options.progress = progress;
  options.written = written;
  return ExtractArchive(archive_path, destination, options);
}

std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ExtractOptions& options) {
  return ExtractFromArchive(archive_path, nullptr, destination, options);
}

std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress, const WrittenCallback& written) {
  ExtractOptions options;
  options.progress = progress;
  options.written = written;
  return ExtractMembers(archive_path, indices, destination, options);
}

std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ExtractOptions& options) {
  return ExtractFromArchive(archive_path, &indices, destination, options);
}

void ReadMemberData(ByteSource& source, const TFileNfo& member,
                    const std::filesystem::path& archive, const DataSink& sink,
                    const ProgressCallback& progress, CodePage code_page) {
  CheckMemberData(member, source.Size(), archive, code_page);
  const auto size = static_cast<std::uint64_t>(member.size);
  const auto offset = static_cast<std::uint64_t>(member.offset);
  const std::string name = progress ? NameToUtf8(member.fn, code_page) : std::string();
  const auto buffer_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kMemberDataPiece));
  std::unique_ptr<char[]> buffer(new char[buffer_size + 1]);
  std::uint64_t done = 0;
  while (done < size) {
    if (progress && !progress(done, size, name)) throw Cancelled();
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer_size));
    if (source.ReadAt(offset + done, buffer.get(), want) != want) throw ReadError(archive);
    sink(std::string_view(buffer.get(), want));
    done += want;
  }
  if (progress && !progress(done, size, name)) throw Cancelled();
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
