// The leading folders that members share: extraction with their folders
// starts below them, so that members stored as C:\home\user\data\a.txt and
// C:\home\user\data\sub\b.txt come out as a.txt and sub/b.txt.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>
#include <vector>

#include "maf/codepage.h"

namespace ui {

class SharedFolders {
 public:
  explicit SharedFolders(maf::CodePage code_page) : code_page_(code_page) {}

  // Takes in the member stored as `stored_name`: the folders shared are
  // those of its folders (as extraction makes them, maf::SafeRelativePath)
  // that every member taken in so far has at the start of its own, compared
  // without regard to case, as Windows compares names.
  void Add(std::string_view stored_name);
  // How many leading folders every member taken in has in common; 0 before
  // any.
  std::size_t count() const { return shared_.size(); }

 private:
  maf::CodePage code_page_;
  bool first_ = true;
  std::vector<QString> shared_;  // case-folded
};

}  // namespace ui
