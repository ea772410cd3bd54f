// The windows' long work, each a job for the worker: packing a list of files,
// adding files to an archive, deleting, renaming or replacing members of it,
// extracting members of an archive, testing an archive. Each runs the job
// of app/ that does the work and sends its reports and end as signals.
// Deleting, renaming, replacing, extracting and testing each send a
// finished signal with how the job ended and what it brought.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "app/jobs.h"
#include "maf/check.h"
#include "worker.h"

namespace ui {

using PackRequest = app::PackRequest;
using AddRequest = app::AddRequest;
using DeleteRequest = app::DeleteRequest;
using RenameRequest = app::RenameRequest;
using ReplaceRequest = app::ReplaceRequest;
using ExtractRequest = app::ExtractRequest;

// A job that writes an archive: reports progress in bytes, naming the
// source in hand by its display name.
class WritingJob : public Job {
  Q_OBJECT

 signals:
  // What the writer noted on the way (names it had to shorten), in order;
  // sent by the jobs that can have such notes, before their result.
  void Noticed(const QStringList& notices);
  // Progress while a member kept from the archive being changed is copied
  // into its new one, naming that member by its display name; Progress
  // names only the files of the list.
  void KeptProgress(qint64 done, qint64 total, const QString& member);

 protected:
  explicit WritingJob(std::unique_ptr<app::WritingJob> work);

  // Sends Noticed when the writer noted anything.
  void SendNotices();
};

// Writes a new archive. What the writer notes on the way comes before
// Packed.
class PackJob : public WritingJob {
  Q_OBJECT

 public:
  explicit PackJob(PackRequest request);

 signals:
  void Packed(const QString& archive);

 protected:
  void Brought() override;
};

// Appends files to an archive, their names stored in the archive's code
// page. Reports as PackJob does; a failure or a cancel leaves the archive
// as it was.
class AddJob : public WritingJob {
  Q_OBJECT

 public:
  explicit AddJob(AddRequest request);

 signals:
  void Added(const QString& archive);

 protected:
  void Brought() override;
};

// Removes members from an archive; progress counts the bytes of the members
// kept. A failure or a cancel leaves the archive as it was.
class DeleteJob : public WritingJob {
  Q_OBJECT

 public:
  explicit DeleteJob(DeleteRequest request);

 signals:
  // The members are gone from the archive when `end` is done.
  void Finished(const ui::JobEnd& end);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end); }
};

// Gives a member another stored name; progress counts the bytes copied. A
// failure or a cancel leaves the archive as it was.
class RenameJob : public WritingJob {
  Q_OBJECT

 public:
  explicit RenameJob(RenameRequest request);

 signals:
  // The member has its new name when `end` is done.
  void Finished(const ui::JobEnd& end);

 protected:
  void Finish(const JobEnd& end) override { emit Finished(end); }
};

// Gives a member the bytes of a file, while the member at that position
// still has the stored name of the request (app::ReplaceJob); progress
// counts the bytes copied.
class ReplaceJob : public WritingJob {
  Q_OBJECT

 public:
  explicit ReplaceJob(ReplaceRequest request);

 signals:
  // When `end` is done: the member holds the file's bytes if `matched`;
  // otherwise the archive no longer had that member there and nothing was
  // written.
  void Finished(const ui::JobEnd& end, bool matched);

 protected:
  void Finish(const JobEnd& end) override;
};

// What an extraction wrote, as far as it went.
struct Extraction {
  QString folder;     // where the members went
  qint64 count = 0;   // the files written there
  QString first;      // the first of them; empty when none was
  QStringList files;  // all of them, in order, when the request asked so
};

// Extracts members (app::ExtractJob). With full paths, extraction starts
// below the leading folders that all the members of the request share,
// compared without regard to case, as Windows compares names. Progress is
// reported through MemberProgress, naming the member in hand by its
// position, which the window can name, with the bytes copied so far for the
// speed.
class ExtractJob : public Job {
  Q_OBJECT

 public:
  static constexpr qint64 kMemberWeight = app::ExtractJob::kMemberWeight;

  explicit ExtractJob(ExtractRequest request);

 signals:
  void MemberProgress(qint64 done, qint64 total, qint64 member, qint64 bytes);
  // What was written, all of it when `end` is done.
  void Finished(const ui::JobEnd& end, const ui::Extraction& extraction);

 protected:
  void Finish(const JobEnd& end) override;
};

// Checks the archive with CheckArchive, which names every damaged member
// (its name read in `code_page`).
class TestJob : public Job {
  Q_OBJECT

 public:
  TestJob(std::filesystem::path archive, maf::CodePage code_page);

 signals:
  // What the check found, when `end` is done.
  void Finished(const ui::JobEnd& end, const maf::ArchiveCheck& check);

 protected:
  void Finish(const JobEnd& end) override;
};

}  // namespace ui

Q_DECLARE_METATYPE(maf::ArchiveCheck)
Q_DECLARE_METATYPE(ui::Extraction)
