// The name a packed file is stored under.
#pragma once

#include <string>
#include <string_view>

#include "maf/codepage.h"

namespace maf {

struct StoredName {
  std::string bytes;  // code-page bytes for the record's `fn`, at most 255
  bool shortened = false;
  // The code page cannot hold the path as it is: read back, the stored name
  // (or, when shortened, one of its parts) is other text than the path's.
  bool changed = false;
};

// The stored name of the file at the absolute `path` (UTF-16): the path in
// the code page, exactly, when it fits in a record. A longer path keeps its
// file name whole and its first and last folders as far as they fit, with
// the folders in between replaced by one "..." folder, so that the name
// still shows the file's own name: C:\first\...\last\name.txt. Only a file
// name that cannot fit on its own is cut, before its extension, and never
// inside a character. On Windows an extended-length path (\\?\C:\...,
// \\?\UNC\server\share\...) is stored under its plain form (C:\...,
// \\server\share\...). A character the code page lacks becomes its
// best-fit character or "?" (EncodeText), never a separator, a colon or a
// full stop that the path did not have.
StoredName MakeStoredName(std::u16string_view path, CodePage code_page);
StoredName MakeStoredName(std::u16string_view path);  // in CodePage::Default()

}  // namespace maf
