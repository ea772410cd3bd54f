// The windows' long work, each a job for the worker: packing a list of
// files, adding files to an archive, deleting, renaming or replacing
// members, extracting members, testing an archive. A job's results are in
// place when the worker's finished function sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/worker.h"
#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/extract.h"
#include "maf/format.h"
#include "maf/writer.h"

namespace app {

// A job that writes an archive: reports progress in bytes, naming the
// source in hand by its display name, and gathers what the writer notes on
// the way (names it had to change, for one).
class WritingJob : public Job {
 public:
  // What the writer noted, in order.
  const std::vector<std::string>& notices() const { return notices_; }

  // Progress while a member kept from the archive being changed is copied
  // into its new one, naming that member by its display name; on_progress
  // then names only the files being added. Unset: on_progress names both.
  // Runs on the window's thread.
  std::function<void(std::int64_t done, std::int64_t total, const std::u16string& member)>
      on_kept_progress;

 protected:
  // With `sources`, the files as given to the writer: any other name the
  // writer reports is a member kept from the old archive.
  maf::WriteOptions Options(maf::CodePage code_page, const maf::PathList* sources = nullptr);

 private:
  std::vector<std::string> notices_;
};

struct PackRequest {
  std::filesystem::path archive;  // the final name, written as given
  maf::PathList paths;
  // The names the files are to be stored under, as WriteOptions::file_names.
  std::vector<std::u16string> file_names;
};

// Writes a new archive with WriteArchive.
class PackJob : public WritingJob {
 public:
  explicit PackJob(PackRequest request) : request_(std::move(request)) {}
  void Run() override;
  const PackRequest& request() const { return request_; }

 private:
  const PackRequest request_;
};

struct AddRequest {
  std::filesystem::path archive;  // an existing archive, changed in place
  maf::PathList paths;
  maf::CodePage code_page;                 // the code page the archive's names are in
  std::vector<std::u16string> file_names;  // as PackRequest's
};

// Appends files to an archive with AddToArchive; a failure or a stop
// leaves the archive as it was. (Not "AddJob": windows.h makes that a macro.)
class AddFilesJob : public WritingJob {
 public:
  explicit AddFilesJob(AddRequest request) : request_(std::move(request)) {}
  void Run() override;
  const AddRequest& request() const { return request_; }

 private:
  const AddRequest request_;
};

struct DeleteRequest {
  std::filesystem::path archive;
  std::vector<std::size_t> members;  // positions in the directory
  maf::CodePage code_page;           // for the names in messages
};

// Removes members from an archive with DeleteFromArchive. Progress counts
// the bytes of the members kept; a failure or a stop leaves the archive as
// it was.
class DeleteJob : public WritingJob {
 public:
  explicit DeleteJob(DeleteRequest request) : request_(std::move(request)) {}
  void Run() override;
  const DeleteRequest& request() const { return request_; }

 private:
  const DeleteRequest request_;
};

struct RenameRequest {
  std::filesystem::path archive;
  std::size_t member = 0;  // position in the directory
  std::u16string new_name;
  maf::CodePage code_page;  // the code page the archive's names are in
};

// Renames a member with RenameMember: refused before anything is written
// when the code page cannot hold the new name.
class RenameJob : public WritingJob {
 public:
  explicit RenameJob(RenameRequest request) : request_(std::move(request)) {}
  void Run() override;
  const RenameRequest& request() const { return request_; }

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

// Gives a member the bytes of a file with ReplaceMember; progress counts
// the bytes copied. The archive is changed only while the member at that
// position still has the stored name of the request: an archive that
// another program has changed meanwhile is left alone. A failure or a stop
// leaves the archive as it was.
class ReplaceJob : public WritingJob {
 public:
  explicit ReplaceJob(ReplaceRequest request) : request_(std::move(request)) {}
  void Run() override;
  const ReplaceRequest& request() const { return request_; }
  // Once the job is done: whether the member was still there and now holds
  // the file's bytes; when not, nothing was written.
  bool matched() const { return matched_; }

 private:
  const ReplaceRequest request_;
  bool matched_ = false;
};

// Tells folders apart as a front end compares them (for instance without
// regard to case): the key of one folder's name (UTF-8).
using FolderKey = std::function<std::string(std::string_view folder)>;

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
  // Recreate each member's stored folders below the destination.
  bool full_paths = false;
  // The records of `members`, in the same order, when the archive is
  // damaged: they are extracted as they were read when it was opened.
  // Empty: they are read from the archive's directory.
  std::vector<maf::TFileNfo> records;
  // Name every file written in the result, not only the first.
  bool list_files = false;
  // With full_paths and this set, the leading folders that all the members
  // share (as extraction makes them, maf::SafeRelativePath, compared by
  // their keys) are not made: extraction starts below them, so that
  // C:\home\user\data\a.txt and C:\home\user\data\sub\b.txt come out as
  // a.txt and sub/b.txt. Unset: every stored folder is made.
  FolderKey shared_folder_key;
};

// How many leading folders all the members of `request` share, read from
// its records or, when it has none, from the archive's directory; 0 when
// its shared_folder_key is unset.
std::size_t SharedFolderCount(const ExtractRequest& request);

// What an extraction wrote, as far as it went.
struct Extraction {
  std::filesystem::path folder;              // where the members went
  std::size_t count = 0;                     // the files written there
  std::filesystem::path first;               // the first of them; empty when none was
  std::vector<std::filesystem::path> files;  // all of them, when the request asked so
};

// Extracts the members of `request` into `folder` as maf::ExtractMembers
// does (nothing overwritten, only complete files named); `options` brings
// the progress and written callbacks. Returns how many files were written.
std::size_t ExtractRequested(const ExtractRequest& request, const std::filesystem::path& folder,
                             maf::ExtractOptions options);

// Extracts members. Progress counts the bytes copied and, for each member
// finished, kMemberWeight more, so that it moves within a large member and
// with every small one; on_member_progress names the member in hand by its
// position, which the window can name, with the bytes copied so far (for a
// speed). A folder made for the extraction that nothing went into is
// removed again when the job fails or stops.
class ExtractJob : public Job {
 public:
  static constexpr std::int64_t kMemberWeight = 64 * 1024;

  explicit ExtractJob(ExtractRequest request) : request_(std::move(request)) {}
  void Run() override;
  const ExtractRequest& request() const { return request_; }
  const Extraction& extraction() const { return extraction_; }

  // Runs on the window's thread.
  std::function<void(std::int64_t done, std::int64_t total, std::size_t member, std::int64_t bytes)>
      on_member_progress;

 private:
  const ExtractRequest request_;
  Extraction extraction_;
};

// Checks the archive with CheckArchive, which names every damaged member.
class TestJob : public Job {
 public:
  TestJob(std::filesystem::path archive, maf::CodePage code_page)
      : archive_(std::move(archive)), code_page_(code_page) {}
  void Run() override;
  const maf::ArchiveCheck& check() const { return check_; }

 private:
  const std::filesystem::path archive_;
  const maf::CodePage code_page_;
  maf::ArchiveCheck check_;
};

}  // namespace app
