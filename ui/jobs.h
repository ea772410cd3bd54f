// The windows' long work, each a job for the worker: packing a list of files,
// extracting members of an archive, testing an archive.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "extract.h"
#include "reader.h"
#include "worker.h"
#include "writer.h"

namespace ui {

struct PackRequest {
  std::filesystem::path archive;  // the final name, written as given
  maf::PathList paths;
};

// Writes a new archive with WriteArchive. Progress is in bytes; the name
// in hand is the display name of the source being copied. What the writer
// notes on the way (names it had to shorten) comes before Packed.
class PackJob : public Job {
  Q_OBJECT

 public:
  explicit PackJob(PackRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  void Noticed(const QStringList& notices);
  void Packed(const QString& archive);

 private:
  const PackRequest request_;
};

struct ExtractRequest {
  std::filesystem::path archive;
  // Positions in the directory, in the order to extract them.
  std::vector<std::size_t> members;
  std::filesystem::path destination;  // an existing folder
  // A new folder named `folder_name` (numbered when taken) is made inside
  // the destination and the members go there; empty: straight into it.
  std::string folder_name;
  // The records of `members`, in the same order, when the archive is
  // damaged: its directory cannot be read whole again, so the members are
  // extracted as they were read when it was opened. Empty: they are read
  // from the archive's directory.
  std::vector<maf::TFileNfo> records;
};

// Extracts the members of `request` into `folder`, as maf::ExtractMembers
// does (nothing overwritten, only complete files named); returns how many
// files were written.
std::size_t ExtractRequested(const ExtractRequest& request, const std::filesystem::path& folder,
                             const maf::ProgressCallback& progress,
                             const maf::WrittenCallback& written);

// Extracts members with ExtractMembers. Progress counts the bytes copied
// and, for each member finished, kMemberWeight more, so that it moves
// within a large member and with every small one; it is reported through
// MemberProgress, naming the member in hand by its position, which the
// window can name.
class ExtractJob : public Job {
  Q_OBJECT

 public:
  static constexpr qint64 kMemberWeight = 64 * 1024;

  explicit ExtractJob(ExtractRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  void MemberProgress(qint64 done, qint64 total, qint64 member);
  // `folder` is where the members went; `count` files were written there,
  // the first of them `first` (empty when none was).
  void Extracted(const QString& folder, qint64 count, const QString& first);

 private:
  const ExtractRequest request_;
};

// Checks the archive with CheckArchive, which names every damaged member.
class TestJob : public Job {
  Q_OBJECT

 public:
  explicit TestJob(std::filesystem::path archive) : archive_(std::move(archive)) {}
  void Run() override;

 signals:
  void Checked(const maf::ArchiveCheck& check);

 private:
  const std::filesystem::path archive_;
};

}  // namespace ui

Q_DECLARE_METATYPE(maf::ArchiveCheck)
