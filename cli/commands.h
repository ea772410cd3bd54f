// The commands of maf that live outside maf.cpp, and what they share with it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "names.h"

namespace cli {

// Error lines: "maf: MESSAGE", on one line whatever names the message holds.
inline void PrintError(const std::string& message) {
  console::Print(stderr, "maf: " + maf::EscapeControls(message) + "\n");
}

// A mistake on the command line: maf prints it with a hint and exits 2.
struct UsageError {
  std::string message;
};

// maf extract --salvage ARCHIVE [-C DIR] [-v]: every member a damaged
// archive still holds; each lost one reported on standard error. Returns 1
// when any member was lost.
int ExtractSalvage(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   bool verbose);

// maf diff ARCHIVE [DIR]
int Diff(const std::vector<std::string>& args);

// maf mount ARCHIVE MOUNTPOINT
int Mount(const std::vector<std::string>& args);

// maf convert ARCHIVE OUTPUT
int Convert(const std::vector<std::string>& args);

// maf pack ARCHIVE --from OTHER
int PackFrom(const std::filesystem::path& archive, const std::filesystem::path& other);

}  // namespace cli
