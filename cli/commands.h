// The commands of maf, each run on its arguments as the command line's
// scanner read them (command_line.h); the table lists them.
#pragma once

#include <filesystem>

#include "command_line.h"
#include "maf/codepage.h"
#include "messages.h"

namespace cli {

// maf.cpp
int Pack(const Arguments& arguments);
int List(const Arguments& arguments);
int Extract(const Arguments& arguments);
int Cat(const Arguments& arguments);
int Add(const Arguments& arguments);
int Delete(const Arguments& arguments);
int Rename(const Arguments& arguments);
int Replace(const Arguments& arguments);
int Verify(const Arguments& arguments);

// rescue.cpp
int Diff(const Arguments& arguments);

// mount.cpp in maf-extras, or mount_unavailable.cpp without FUSE (maf
// itself, and builds without libfuse3)
int Mount(const Arguments& arguments);

// convert.cpp in maf-extras, or convert_unavailable.cpp without libarchive
// (maf itself, and builds without libarchive)
int Convert(const Arguments& arguments);

// maf extract --salvage ARCHIVE [-C DIR] [-v] [-p]: every member a damaged
// archive still holds, its names read in `code_page`; each lost one
// reported on standard error. Returns 1 when any member was lost.
int ExtractSalvage(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   bool verbose, bool full_paths, maf::CodePage code_page);

// maf pack ARCHIVE --from OTHER. ZIP names not marked as UTF-8 are read in
// the code page chosen and the archive's names stored in it; with none
// chosen they are read as CP437, as the format says, and stored in the
// default; with "auto" the code page guessed from them is used for both.
int PackFrom(const std::filesystem::path& archive, const std::filesystem::path& other,
             const CodePageChoice& code_page);

}  // namespace cli
