// Extracting members of a MAF archive into a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "maf/callbacks.h"
#include "maf/codepage.h"
#include "maf/format.h"

namespace maf {

class ByteSource;

// Extracts every member of the archive at `archive_path`, in directory
// order, into the existing folder `destination`. Each member is written
// under SafeFileName of its stored name, numbered ("a (2).txt") when that
// name is taken; an existing file is never overwritten, no link is followed
// and nothing is created outside the folder. Each file's bytes go to a file
// that gets its name only when complete, so a failure, a cancel or a killed
// process leaves nothing of the member in hand. An archive in which some
// member's data overlaps another member's or the directory is refused
// before anything is written (DamagedArchiveError from CheckOverlaps: a
// possible archive bomb). Members written before a failure stay; the member
// in hand leaves nothing. `progress` gets bytes
// done over all members and the current member's output name: a member of
// up to 64 KiB once, when it is written and before it is named (such
// members are written ahead on a helper thread and named here in order), a
// larger one before and after each step of its copy; the bytes done never
// go back. `written`, if given, gets the path of each file as it is
// completed. Returns how many files
// were written; the paths are not kept, and of the directory only each
// member's place is kept (8 bytes; its name is read again when its turn
// comes), so that memory grows with the number of members by little more
// than the overlap check's 16 bytes a member.
// Throws what ReadDirectory throws; DamagedArchiveError naming the member
// when its data lies beyond the end of the archive; ReadError, CreateError
// (also when the destination is not a folder that can be opened),
// WriteError, or Cancelled.
std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress = {},
                           const WrittenCallback& written = {});

// ExtractArchive for the members at `indices` only (positions in directory
// order, each at most once), in the order given. Throws std::out_of_range
// before anything is written when an index is not a member's; refuses an
// archive with overlapping members as ExtractArchive does, whichever
// members are chosen.
std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination,
                           const ProgressCallback& progress = {},
                           const WrittenCallback& written = {});

struct ExtractOptions {
  // The code page stored names are read in, for the names of the files.
  CodePage code_page = CodePage::Default();
  // Recreate each member's stored folders below the destination, as
  // SafeRelativePath gives them, instead of writing every member directly
  // into it. Folders are created where missing and entered where they
  // exist; each is opened beneath the one before without following a link
  // (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS where the kernel
  // has it). A name taken by something that is not a folder (a file, a
  // link) gets a numbered folder instead ("docs (2)"), and every member of
  // this extraction whose path goes through that folder lands in the same
  // numbered one.
  bool full_paths = false;
  // With full_paths: how many of the leading folders that SafeRelativePath
  // gives each member are not created, so that members land below the
  // folders they share rather than below the whole stored path. A member
  // with no more folders than that lands in the destination itself. Every
  // rule above holds for the folders that remain.
  std::size_t dropped_folders = 0;
  // As for ExtractArchive; `progress` may ask to stop (Cancelled).
  ProgressCallback progress;
  WrittenCallback written;
};

// ExtractMembers with options: the members at `indices` (positions in
// directory order, each at most once) in the order given. Files are never
// overwritten and only complete files get a name, as ExtractArchive
// promises; with `full_paths`, a failure or a cancel removes the folders
// this extraction created that it left empty (those of the member in hand,
// and of members it never reached), and keeps every other.
// Throws as ExtractMembers does, and CreateError when a folder cannot be
// created or opened.
std::size_t ExtractMembers(const std::filesystem::path& archive_path,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination, const ExtractOptions& options);

// ExtractArchive with options.
std::size_t ExtractArchive(const std::filesystem::path& archive_path,
                           const std::filesystem::path& destination, const ExtractOptions& options);

class FileSource;

// ExtractMembers for a directory already read from the open `source`: the
// members `entries[i]` for each i of `indices`, in that order. Each member
// is checked on its own as it comes (data beyond the end of the archive
// throws DamagedArchiveError); the directory as a whole is the caller's
// business (overlapping members are not refused here). Returns the number
// of files written.
std::size_t ExtractEntries(FileSource& source, const std::vector<TFileNfo>& entries,
                           const std::vector<std::size_t>& indices,
                           const std::filesystem::path& destination, const ExtractOptions& options);

// Pieces of member data, in order.
using DataSink = std::function<void(std::string_view bytes)>;

// Hands the data of `member` of the archive `source` (named `archive` in
// messages) to `sink`, in pieces of at most 1 MiB: for `maf cat` and for
// viewers. `progress` hears of the bytes handed over so far (current = the
// stored name as UTF-8 in `code_page`) and may ask to stop. Throws
// DamagedArchiveError when the member's data does not lie inside the
// archive, ReadError when the archive ends early, Cancelled, and whatever
// `sink` throws.
void ReadMemberData(ByteSource& source, const TFileNfo& member,
                    const std::filesystem::path& archive, const DataSink& sink,
                    const ProgressCallback& progress = {},
                    CodePage code_page = CodePage::Default());

// Creates a new folder named `name` inside `parent`, or "name (2)" and so on
// when taken; returns its path. Throws CreateFolderError.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent,
                                         const std::string& name);

}  // namespace maf
