// The windows' long work, each a job for the worker: packing a list of files,
// adding files to an archive, deleting, renaming or replacing members of it,
// extracting members of an archive, testing an archive. Deleting, renaming,
// replacing, extracting and testing each send a finished signal with how the
// job ended and what it brought.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/extract.h"
#include "maf/reader.h"
#include "maf/writer.h"
#include "worker.h"

namespace ui {

// A job that writes an archive: reports progress in bytes, naming the
// source in hand by its display name, and gathers what the writer notes on
// the way (names it had to shorten).
class WritingJob : public Job {
  Q_OBJECT

 signals:
  // Progress while a member kept from the archive being changed is copied
  // into its new one, naming that member by its display name; Progress
  // names only the files of the list.
  void KeptProgress(qint64 done, qint64 total, const QString& member);

 protected:
  // With `sources`, the files of the list as given to the writer: any other
  // name the writer reports is a member kept from the old archive.
  maf::WriteOptions Options(maf::CodePage code_page, QStringList& notices,
                            const maf::PathList* sources = nullptr);
};

struct PackRequest {
  std::filesystem::path archive;  // the final name, written as given
  maf::PathList paths;
  // The names the files were given in the list, as WriteOptions::file_names.
  std::vector<std::u16string> file_names;
};

// Writes a new archive with WriteArchive. What the writer notes on the way
// comes before Packed.
class PackJob : public WritingJob {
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

struct AddRequest {
  std::filesystem::path archive;  // an existing archive, changed in place
  maf::PathList paths;
  maf::CodePage code_page;                 // the code page the archive's names are in
  std::vector<std::u16string> file_names;  // as PackRequest's
};

// Appends files to an archive with AddToArchive, their names stored in the
// archive's code page. Reports as PackJob does; a failure or a cancel leaves
// the archive as it was.
class AddJob : public WritingJob {
  Q_OBJECT

 public:
  explicit AddJob(AddRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  void Noticed(const QStringList& notices);
  void Added(const QString& archive);

 private:
  const AddRequest request_;
};

struct DeleteRequest {
  std::filesystem::path archive;
  std::vector<std::size_t> members;  // positions in the directory
  maf::CodePage code_page;           // for the names in messages
};

// Removes members from an archive with DeleteFromArchive. Progress counts
// the bytes of the members kept, which are copied into a new archive that
// takes the old one's place; a failure or a cancel leaves the archive as it
// was.
class DeleteJob : public WritingJob {
  Q_OBJECT

 public:
  explicit DeleteJob(DeleteRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  // The members are gone from the archive when `end` is done.
  void Finished(const ui::JobEnd& end);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end); }

 private:
  const DeleteRequest request_;
};

struct RenameRequest {
  std::filesystem::path archive;
  std::size_t member = 0;  // position in the directory
  std::u16string name;     // the whole new stored name
  maf::CodePage code_page;
};

// Gives a member another stored name with RenameMember, which copies the
// archive into a new one that takes its place; progress counts the bytes
// copied. A failure or a cancel leaves the archive as it was.
class RenameJob : public WritingJob {
  Q_OBJECT

 public:
  explicit RenameJob(RenameRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  // The member has its new name when `end` is done.
  void Finished(const ui::JobEnd& end);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end); }

 private:
  const RenameRequest request_;
};

struct ReplaceRequest {
  std::filesystem::path archive;
  std::size_t member = 0;        // position in the directory
  std::string stored_name;       // the member's stored name, as its record holds it
  std::filesystem::path source;  // the file whose bytes the member gets
  maf::CodePage code_page;
};

// Gives a member the bytes of a file with ReplaceMember, which copies the
// archive into a new one that takes its place; progress counts the bytes
// copied. The archive is changed only while the member at that position
// still has the stored name of the request: an archive that another
// program has changed meanwhile is left alone. A failure or a cancel leaves
// the archive as it was.
class ReplaceJob : public WritingJob {
  Q_OBJECT

 public:
  explicit ReplaceJob(ReplaceRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  // When `end` is done: the member holds the file's bytes if `matched`;
  // otherwise the archive no longer had that member there and nothing was
  // written.
  void Finished(const ui::JobEnd& end, bool matched);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end, matched_); }

 private:
  const ReplaceRequest request_;
  bool matched_ = false;
};

struct ExtractRequest {
  std::filesystem::path archive;
  // Positions in the directory, in the order to extract them.
  std::vector<std::size_t> members;
  std::filesystem::path destination;  // an existing folder
  // A new folder named `folder_name` (numbered when taken) is made inside
  // the destination and the members go there; empty: straight into it.
  std::string folder_name;
  // The code page the stored names are read in, for the files' names.
  maf::CodePage code_page = maf::CodePage::Default();
  // Recreate each member's stored folders below the destination, rather
  // than writing every member straight into it: those below the leading
  // folders that all the members of the request share (SharedFolders).
  bool full_paths = false;
  // The records of `members`, in the same order, when the archive is
  // damaged: its directory cannot be read whole again, so the members are
  // extracted as they were read when it was opened. Empty: they are read
  // from the archive's directory.
  std::vector<maf::TFileNfo> records;
  // Name every file written in the result, not only the first.
  bool list_files = false;
};

// What an extraction wrote, as far as it went.
struct Extraction {
  QString folder;     // where the members went
  qint64 count = 0;   // the files written there
  QString first;      // the first of them; empty when none was
  QStringList files;  // all of them, in order, when the request asked so
};

// Extracts the members of `request` into `folder`, as maf::ExtractMembers
// does (nothing overwritten, only complete files named), in the request's
// code page and with its stored folders when it asks for them; `options`
// brings the progress and written callbacks. Returns how many files were
// written.
std::size_t ExtractRequested(const ExtractRequest& request, const std::filesystem::path& folder,
                             maf::ExtractOptions options);

// Extracts members with ExtractMembers. Progress counts the bytes copied
// and, for each member finished, kMemberWeight more, so that it moves
// within a large member and with every small one; it is reported through
// MemberProgress, naming the member in hand by its position, which the
// window can name, with the bytes copied so far for the speed. A folder
// made for the extraction that nothing went into is removed again when the
// job fails or stops.
class ExtractJob : public Job {
  Q_OBJECT

 public:
  static constexpr qint64 kMemberWeight = 64 * 1024;

  explicit ExtractJob(ExtractRequest request) : request_(std::move(request)) {}
  void Run() override;

 signals:
  void MemberProgress(qint64 done, qint64 total, qint64 member, qint64 bytes);
  // What was written, all of it when `end` is done.
  void Finished(const ui::JobEnd& end, const ui::Extraction& extraction);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end, extraction_); }

 private:
  const ExtractRequest request_;
  Extraction extraction_;
};

// Checks the archive with CheckArchive, which names every damaged member
// (its name read in `code_page`).
class TestJob : public Job {
  Q_OBJECT

 public:
  TestJob(std::filesystem::path archive, maf::CodePage code_page)
      : archive_(std::move(archive)), code_page_(code_page) {}
  void Run() override;

 signals:
  // What the check found, when `end` is done.
  void Finished(const ui::JobEnd& end, const maf::ArchiveCheck& check);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end, check_); }

 private:
  const std::filesystem::path archive_;
  const maf::CodePage code_page_;
  maf::ArchiveCheck check_;
};

}  // namespace ui

Q_DECLARE_METATYPE(maf::ArchiveCheck)
Q_DECLARE_METATYPE(ui::Extraction)
