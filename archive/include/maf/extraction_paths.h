// The names extraction gives the files it writes, predicted without
// writing them: for comparing, browsing and converting as extraction names.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"

namespace maf {

// How extraction names the files it writes.
struct NamingOptions {
  // The code page the stored names are read in.
  CodePage code_page = CodePage::Default();
  // Each member below its stored folders (SafeRelativePath), as extraction
  // with ExtractOptions::full_paths writes it, rather than directly in the
  // folder.
  bool full_paths = false;
  // Paths that every system reads alike, for archives of other formats,
  // whose readers take a backslash for a separator and "C:" for a drive: a
  // backslash or a colon that a name stored from a POSIX path keeps as a
  // character of a file's name (as extraction on POSIX systems writes it)
  // is replaced by "_", as extraction on Windows replaces it.
  bool portable = false;
};

// The paths (UTF-8, relative, parts separated by "/") that extraction gives
// `members`, in order, when it writes them into an empty folder: names
// compared as the file system compares them (FileNameKey: on Windows
// without regard to case, where "a.txt" after "A.txt" is numbered and a
// member below "DOCS" lands in the "docs" folder made before). Without
// full paths: the
// SafeFileName of each stored name, numbered where an earlier member took
// it. With full paths: the folders of SafeRelativePath, each numbered where
// a file took its name (and then the same numbered folder for every member
// that goes through it), and the file name numbered where a file or a
// folder took it in its folder.
std::vector<std::string> ExtractionPaths(std::span<const TFileNfo> members,
                                         const NamingOptions& options = {});

}  // namespace maf
