// Writing a MAF archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "maf/callbacks.h"
#include "maf/codepage.h"
#include "maf/paths.h"

namespace maf {

// Writes the archive `archive_path` (used as given; no extension is added)
// holding the files of `path_list` in order: the count, one record per path
// (its name the path in the code page, its size and offset), then each
// file's bytes.
//
// The archive is built in a file beside `archive_path` that has no name
// where the system allows (otherwise a hidden temporary name, removed on a
// failure and on SIGINT, SIGTERM or SIGHUP), flushed to the disk and only
// then put in place of that name, keeping an existing file's permissions
// and, where allowed, its owner. Whatever fails, nothing is left of it and
// an existing file of that name is untouched; a list that holds the
// archive's own path packs its old content. When `archive_path` is a
// symbolic link, the file it leads to is replaced and the link stays.
//
// Throws, before anything is written: CreateError when the archive cannot be
// created, or `archive_path` is something other than a regular file (a
// device, a named pipe, a folder); SourceError when a source cannot be
// opened or measured; PackError when a source is a folder or not a regular
// file, is 2 GiB or larger, or its data would end beyond the last position a
// signed 32-bit offset can name. While copying: SourceError, PackError when
// a source no longer has the size measured for its record (more data than
// measured included), WriteError when a write fails (a full disk included),
// Cancelled when `progress` asks to stop.
//
// Each path is stored as MakeStoredName makes it; `notice` hears of every
// path that had to be shortened. `progress`, when given, is called before
// each member's data is copied (done = bytes already copied, current = that
// source's path), during long copies, and once at the end with done ==
// total.
void WriteArchive(const std::filesystem::path& archive_path, const PathList& path_list,
                  const ProgressCallback& progress = {}, const NoticeCallback& notice = {});

// How an archive is written: the code page its names are stored in, and
// the callbacks of WriteArchive.
struct WriteOptions {
  CodePage code_page = CodePage::Default();
  ProgressCallback progress;
  NoticeCallback notice;
  // File names to store files of the list under instead of their own, for
  // files renamed before packing: entry i (UTF-16, no separator) stands for
  // the i-th file of the list, which is stored under its absolute path with
  // the last part (what DisplayName gives) replaced by it. An empty entry,
  // and a file beyond the vector's end, keep their own names. The data is
  // read from the file itself as always.
  std::vector<std::u16string> file_names;
};

// WriteArchive with the names stored in `options.code_page`.
void WriteArchive(const std::filesystem::path& archive_path, const PathList& path_list,
                  const WriteOptions& options);
void WriteArchiveNative(const std::filesystem::path& archive_path, const NativePathList& path_list,
                        const WriteOptions& options);

// The size of a file about to be added to a list to pack, as the packer's
// list shows it. Throws OpenError when the file cannot be opened, PackError
// when it could not be packed (not a regular file, 2 GiB or larger), with
// the message WriteArchive would give.
std::uint64_t MeasureFileToPack(const std::filesystem::path& path);

// WriteArchive for a NativePathList.
void WriteArchiveNative(const std::filesystem::path& archive_path, const NativePathList& path_list,
                        const ProgressCallback& progress = {}, const NoticeCallback& notice = {});

}  // namespace maf
