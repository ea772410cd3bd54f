#include "extract.h"

#include "codepage.h"
#include "errors.h"
#include "names.h"
#include "numbered_names.h"
#include "pending_file.h"
#include "reader.h"

namespace maf {
namespace {

constexpr std::uint64_t kProgressStep = std::uint64_t{32} << 20;

// Writes the data of `member` into `folder` under SafeFileName of its stored
// name, numbered when that name is taken; returns the path written. The
// bytes go to a pending file named only when complete.
std::filesystem::path ExtractMember(File& archive, std::uint64_t archive_size,
                                    const TFileNfo& member, Folder& folder, NumberedNames& names,
                                    const ProgressCallback& progress) {
  CheckMemberData(member, archive_size, archive.path());
  const std::string name = SafeFileName(member.fn);
  const auto size = static_cast<std::uint64_t>(member.size);
  const auto offset = static_cast<std::uint64_t>(member.offset);

  PendingFile pending(folder, ".maf", name);
  std::uint64_t done = 0;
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
  NumberedNames names;
  std::vector<std::filesystem::path> paths;
  paths.reserve(indices.size());
  std::uint64_t finished = 0;
  for (const std::size_t index : indices) {
    const TFileNfo& entry = entries[index];
    ProgressCallback member_progress;
    if (progress) {
      member_progress = [&](std::uint64_t done, std::uint64_t, std::string_view name) {
        return progress(finished + done, total, name);
      };
    }
    paths.push_back(
        ExtractMember(source.file(), archive_size, entry, folder, names, member_progress));
    finished += static_cast<std::uint64_t>(entry.size);
    if (written) written(paths.back());
  }
  return paths;
}

std::vector<std::filesystem::path> ExtractArchive(const std::filesystem::path& archive_path,
                                                  const std::filesystem::path& destination,
                                                  const ProgressCallback& progress,
                                                  const WrittenCallback& written) {
  FileSource source(archive_path);
  const std::vector<TFileNfo> entries = ReadDirectory(source, archive_path);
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
