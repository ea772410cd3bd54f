// The commands of maf that live outside maf.cpp, and what they share with it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "maf/codepage.h"
#include "maf/names.h"

namespace cli {

// A mistake on the command line: maf prints it with a hint and exits 2.
struct UsageError {
  std::string message;
};

// Error lines: "maf: MESSAGE", on one line whatever names the message
// holds; standard output first, so that on a terminal an error follows what
// was printed before it.
inline void PrintError(const std::string& message) {
  std::fflush(stdout);
  console::Print(stderr, "maf: " + maf::EscapeControls(message) + "\n");
}

// The code page of the names of an archive: the one -c/--codepage chose, or
// with "auto" the one detected from its names (said on standard error).
using CodePageOf = std::function<maf::CodePage(const std::filesystem::path& archive)>;

// The arguments of a command that takes operands and -p (--full-paths)
// only; any other option is a usage error naming `command`.
struct Operands {
  std::vector<std::string> operands;
  bool full_paths = false;
};
Operands ParseOperands(const std::vector<std::string>& args, const std::string& command);

// maf extract --salvage ARCHIVE [-C DIR] [-v] [-p]: every member a damaged
// archive still holds; each lost one reported on standard error. Returns 1
// when any member was lost.
int ExtractSalvage(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   bool verbose, bool full_paths, const CodePageOf& code_page_of);

// maf diff ARCHIVE [DIR] [-p]
int Diff(const std::vector<std::string>& args, const CodePageOf& code_page_of);

// maf mount ARCHIVE MOUNTPOINT [-p]
int Mount(const std::vector<std::string>& args, const CodePageOf& code_page_of);

// maf convert ARCHIVE OUTPUT [-p]
int Convert(const std::vector<std::string>& args, const CodePageOf& code_page_of);

// maf pack ARCHIVE --from OTHER, names stored in `code_page`.
int PackFrom(const std::filesystem::path& archive, const std::filesystem::path& other,
             maf::CodePage code_page);

}  // namespace cli
