#include "extract.h"

#include "codepage.h"
#include "errors.h"
#include "names.h"
#include "reader.h"

namespace maf {
namespace {

// Names made here are UTF-8. A path is told so through char8_t, since on
// Windows a plain narrow string would be read in the ANSI code page.
std::filesystem::path Utf8Path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;
// Numbered names tried before giving up on a member.
constexpr int kMaxNumberedNames = 100000;

// The temporary file of one member; removed unless renamed.
class PendingMember {
 public:
  PendingMember(Folder& folder, const std::string& final_name) : folder_(folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = ".maf-" + RandomSuffix() + ".part";
      file_ = folder_.CreateNew(name_, final_name);
      if (file_.is_open()) return;
    }
    throw CreateError(folder_.path() / Utf8Path(final_name), kFileExistsError);
  }
  PendingMember(const PendingMember&) = delete;
  PendingMember& operator=(const PendingMember&) = delete;
  ~PendingMember() {
    if (!committed_) {
      file_ = File();
      folder_.RemoveQuietly(name_);
    }
  }

  File& file() { return file_; }

  // Closes the file and gives it `wanted`, or the first free numbered name.
  std::string Commit(const std::string& wanted) {
    file_.Close();
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
      const std::string name = n == 1 ? wanted : NumberedName(wanted, n);
      if (folder_.RenameNoReplace(name_, name)) {
        committed_ = true;
        return name;
      }
    }
    throw CreateError(folder_.path() / Utf8Path(wanted), kFileExistsError);
  }

 private:
  Folder& folder_;
  std::string name_;
  File file_;
  bool committed_ = false;
};

}  // namespace

std::filesystem::path ExtractMember(File& archive, std::uint64_t archive_size,
                                    const TFileNfo& member, Folder& folder,
                                    const ProgressCallback& progress) {
  CheckMemberData(member, archive_size, archive.path());
  const std::string name = SafeFileName(member.fn);
  const auto size = static_cast<std::uint64_t>(member.size);
  const auto offset = static_cast<std::uint64_t>(member.offset);

  PendingMember pending(folder, name);
  std::uint64_t done = 0;
  while (done < size) {
    if (progress && !progress(done, size, name)) throw Cancelled();
    const std::uint64_t step = std::min(size - done, kProgressStep);
    const std::uint64_t got = pending.file().AppendFrom(archive, offset + done, step);
    if (got < step) throw ReadError(archive.path());
    done += got;
  }
  if (progress && !progress(done, size, name)) throw Cancelled();
  return folder.path() / Utf8Path(pending.Commit(name));
}

namespace {

std::vector<std::filesystem::path> ExtractEntries(FileSource& source,
                                                  const std::vector<TFileNfo>& entries,
                                                  const std::vector<std::size_t>& indices,
                                                  const std::filesystem::path& destination,
                                                  const ProgressCallback& progress,
                                                  const WrittenCallback& written) {
  const std::uint64_t archive_size = source.Size();
  std::uint64_t total = 0;
  for (const std::size_t index : indices)
    total += static_cast<std::uint64_t>(std::max(entries.at(index).size, 0));

  Folder folder(destination);
  std::vector<std::filesystem::path> paths;
  paths.reserve(indices.size());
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
    paths.push_back(ExtractMember(source.file(), archive_size, entry, folder, member_progress));
    finished += static_cast<std::uint64_t>(entry.size);
    if (written) written(paths.back());
  }
  return paths;
}

}  // namespace

std::vector<std::filesystem::path> ExtractArchive(const std::filesystem::path& archive_path,
                                                  const std::filesystem::path& destination,
                                                  const ProgressCallback& progress,
                                                  const WrittenCallback& written) {
  FileSource source(archive_path);
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive_path);
  CheckOverlaps(entries, archive_path);
  std::vector<std::size_t> indices(entries.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  return ExtractEntries(source, entries, indices, destination, progress, written);
}

std::vector<std::filesystem::path> ExtractMembers(const std::filesystem::path& archive_path,
                                                  const std::vector<std::size_t>& indices,
                                                  const std::filesystem::path& destination,
                                                  const ProgressCallback& progress,
                                                  const WrittenCallback& written) {
  FileSource source(archive_path);
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive_path);
  CheckOverlaps(entries, archive_path);
  return ExtractEntries(source, entries, indices, destination, progress, written);
}

std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent,
                                         const std::string& name) {
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::filesystem::path candidate =
        parent / Utf8Path(n == 1 ? name : name + " (" + std::to_string(n) + ")");
    if (MakeFolder(candidate)) return candidate;
  }
  throw CreateError(parent / Utf8Path(name), kFileExistsError);
}

}  // namespace maf
