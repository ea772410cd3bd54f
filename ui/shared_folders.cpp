/*
 * Narrows a list of case-folded leading folders one member at a time: the first member sets the
 * list, and each later member cuts it to the prefix both share.
 */
#include "shared_folders.h"

#include <algorithm>
#include <string>

#include "maf/names.h"

namespace ui {

namespace {

QString Folded(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
}

}  // namespace

void SharedFolders::Add(std::string_view stored_name) {
  if (!first_ && shared_.empty()) return;  // nothing shared can come back
  const std::vector<std::string> parts = maf::SafeRelativePath(stored_name, code_page_);
  const std::size_t folders = parts.size() - 1;  // the last part is the file's name
  if (first_) {
    first_ = false;
    for (std::size_t i = 0; i < folders; ++i) shared_.push_back(Folded(parts[i]));
    return;
  }
  std::size_t same = 0;
  const std::size_t most = std::min(folders, shared_.size());
  while (same < most && Folded(parts[same]) == shared_[same]) ++same;
  // E.g. shared home/user/data and a member in home/user/sub leaves 2; once the list is empty it
  // stays so, and Add returns at once.
  shared_.resize(same);
}

}  // namespace ui
