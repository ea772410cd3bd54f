#include "system/pending_file.h"

#include "maf/errors.h"
#include "maf/unicode.h"

namespace maf {
namespace {

constexpr int kTemporaryNameAttempts = 100;

}  // namespace

PendingFile::PendingFile(Folder& folder, const std::string& stem, const std::string& reported_name)
    : folder_(folder), reported_name_(reported_name) {
  file_ = folder_.CreateUnnamed(folder_.path() / Utf8ToPath(reported_name_));
  if (file_.is_open()) return;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = stem + "." + RandomSuffix() + ".tmp";
    file_ = folder_.CreateNew(name, reported_name_);
    if (file_.is_open()) {
      temp_name_ = name;
      RemoveOnSignal(folder_.path() / temp_name_);
      return;
    }
  }
  throw CreateError(folder_.path() / Utf8ToPath(reported_name_), kFileExistsError);
}

PendingFile::~PendingFile() {
  if (!committed_) Discard();
}

void PendingFile::Discard() noexcept {
  file_ = File();
  if (!temp_name_.empty()) {
    folder_.RemoveQuietly(temp_name_);
    KeepOnSignal(folder_.path() / temp_name_);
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
  if (file_.is_open()) file_.Close();
  if (!folder_.RenameNoReplace(temp_name_, name)) return false;
  KeepOnSignal(folder_.path() / temp_name_);
  committed_ = true;
  return true;
}

void PendingFile::CommitReplacing(const std::string& name) {
  folder_.CopyAttributes(name, file_);
  file_.Sync();
  if (temp_name_.empty()) {
    // An unnamed file cannot take an existing name in one step: it gets a
    // temporary one first, for the moment of the replacement.
    for (int attempt = 0;; ++attempt) {
      const std::string temp = "." + name.substr(0, 100) + "." + RandomSuffix() + ".tmp";
      RemoveOnSignal(folder_.path() / temp);
      if (folder_.LinkUnnamed(file_, temp)) {
        temp_name_ = temp;
        break;
      }
      KeepOnSignal(folder_.path() / temp);
      if (attempt >= kTemporaryNameAttempts)
        throw CreateError(folder_.path() / Utf8ToPath(reported_name_), kFileExistsError);
    }
  }
  file_.Close();
  folder_.Replace(temp_name_, name);
  KeepOnSignal(folder_.path() / temp_name_);
  committed_ = true;
}

}  // namespace maf
