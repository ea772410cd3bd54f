#include "system/pending_file.h"

#include "maf/errors.h"
#include "maf/unicode.h"

namespace maf {
namespace {

constexpr int kTemporaryNameAttempts = 100;

}  // namespace

std::atomic<bool> PendingFile::named_only_for_testing{false};
std::atomic<void (*)()> PendingFile::after_create_for_testing{nullptr};

PendingFile::PendingFile(Folder& folder, const std::string& stem, const std::string& reported_name)
    : folder_(folder), stem_(stem), reported_name_(reported_name) {
  if (!named_only_for_testing.load(std::memory_order_relaxed)) {
    file_ = folder_.CreateUnnamed(folder_.path() / Utf8ToPath(reported_name_));
    if (file_.is_open()) return;
  }
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    if (CreateNamed()) {
      file_.TryLock();
      return;
    }
  }
  throw CreateError(folder_.path() / Utf8ToPath(reported_name_), kFileExistsError);
}

bool PendingFile::CreateNamed() {
  const std::string name = TemporaryName(stem_);
  const int ticket = RemoveOnSignal(folder_.path() / name);
  try {
    file_ = folder_.CreateNew(name, reported_name_);
  } catch (...) {
    KeepOnSignal(ticket);
    throw;
  }
  if (!file_.is_open()) {
    KeepOnSignal(ticket);
    return false;
  }
  if (const auto hook = after_create_for_testing.load()) hook();
  temp_name_ = name;
  signal_ticket_ = ticket;
  return true;
}

PendingFile::~PendingFile() {
  if (!committed_) Discard();
}

void PendingFile::Discard() noexcept {
  file_ = File();
  if (!temp_name_.empty()) {
    folder_.RemoveQuietly(temp_name_);
    KeepOnSignal(signal_ticket_);
    signal_ticket_ = -1;
    temp_name_.clear();
  }
}

bool PendingFile::CommitNew(const std::string& name) {
  if (temp_name_.empty()) {
    if (!folder_.LinkUnnamed(file_, name)) return false;
    committed_ = true;
    try {
      file_.Close();
    } catch (...) {
      folder_.RemoveQuietly(name);
      throw;
    }
    return true;
  }
  if (kRemovesAbandonedFiles) {
    // Named while open, and kept only then, so that the process cannot end
    // and leave it under its temporary name; closed once named.
    if (!folder_.RenameOpenNoReplace(file_, temp_name_, name)) return false;
    committed_ = true;
    try {
      file_.Close();
    } catch (...) {
      folder_.RemoveQuietly(name);
      throw;
    }
    return true;
  }
  if (file_.is_open()) file_.Close();
  if (!folder_.RenameNoReplace(temp_name_, name)) return false;
  KeepOnSignal(signal_ticket_);
  signal_ticket_ = -1;
  committed_ = true;
  return true;
}

void PendingFile::CommitReplacing(const std::string& name) {
  folder_.CopyAttributes(name, file_);
  file_.Sync();
  if (temp_name_.empty()) {
    if (CommitNew(name)) {
      folder_.Flush();
      return;
    }
    // An unnamed file cannot take an existing name in one step: it gets a
    // temporary one first, for the moment of the replacement, and holds
    // its lock so that it is not taken for a leftover.
    file_.TryLock();
    for (int attempt = 0;; ++attempt) {
      const std::string temp = TemporaryName(stem_);
      const int ticket = RemoveOnSignal(folder_.path() / temp);
      bool linked = false;
      try {
        linked = folder_.LinkUnnamed(file_, temp);
      } catch (...) {
        KeepOnSignal(ticket);
        throw;
      }
      if (linked) {
        temp_name_ = temp;
        signal_ticket_ = ticket;
        break;
      }
      KeepOnSignal(ticket);
      if (attempt >= kTemporaryNameAttempts)
        throw CreateError(folder_.path() / Utf8ToPath(reported_name_), kFileExistsError);
    }
  }
  // Where an open file cannot be replaced (Windows), the archive being
  // edited was closed, and its lock given up, for the replacement: the new
  // file stays open, with its locks, until it has taken the name, so that
  // another editor waits for it rather than editing the old archive.
  if (kReplacesOpenFiles) file_.Close();
  file_.RemoveWhenClosed(false);
  folder_.Replace(temp_name_, name);
  file_.Close();
  KeepOnSignal(signal_ticket_);
  signal_ticket_ = -1;
  committed_ = true;
}

}  // namespace maf
