// A file that is written first and named only when it is complete: the
// archive the writer builds and each file that extraction creates.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "system/file_io.h"

namespace maf {

class PendingFile {
 public:
  // Creates the file in `folder`: unnamed where the system allows, so that
  // nothing of it remains even if the process is killed; otherwise under a
  // hidden temporary name, TemporaryName(`stem`), that a stopping signal
  // removes (on Windows, that the system removes when the process ends,
  // however it ends) and whose lock (File::TryLock) the file holds while it lives,
  // so that Folder::RemoveLeftovers tells it from what a killed process
  // left. Failures name `reported_name` (UTF-8) in the folder, the file the
  // user asked for. Throws CreateError.
  PendingFile(Folder& folder, const std::string& stem, const std::string& reported_name);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Removes the file unless it was committed.
  ~PendingFile();

  File& file() { return file_; }

  // For tests: temporaries are always named, as where the system has no
  // unnamed files; and a function called just after a named temporary is
  // created, before anything is written to it.
  static std::atomic<bool> named_only_for_testing;
  static std::atomic<void (*)()> after_create_for_testing;

  // Names the file `name` only when nothing has that name yet; returns false
  // when it is taken (the file stays pending). Throws CreateError, or
  // WriteError when closing reports a failure of the data (the file is then
  // removed again).
  bool CommitNew(const std::string& name);

  // Flushes the file to the disk and puts it in place of `name`, keeping the
  // permissions (and where allowed the owner) of the file it replaces.
  // Where nothing has that name, an unnamed file is given it directly, so
  // that no other name ever appears; to replace a file, it is named
  // TemporaryName(`stem`) for the moment of the rename, locked as a named
  // temporary is. Where open files cannot be replaced (Windows), the file
  // is closed only once it has the name, holding its locks meanwhile.
  // Throws WriteError or CreateError; `name` is untouched then (but for a
  // failure of that last close, which flushed data do not meet).
  void CommitReplacing(const std::string& name);

 private:
  void Discard() noexcept;
  // Creates the file under a new temporary name, registered for removal on
  // a signal before it exists. Returns false when the name was taken.
  bool CreateNamed();

  Folder& folder_;
  File file_;
  std::string stem_;
  std::string temp_name_;  // empty while the file has no name
  int signal_ticket_ = -1;
  std::string reported_name_;
  bool committed_ = false;
};

}  // namespace maf
