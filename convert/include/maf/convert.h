// Converting between MAF archives and the common archive formats (ZIP,
// tar, 7z), through libarchive. Built as its own library,
// quorvel_convert, so that the archive library and the windows do not need
// libarchive.
#pragma once

#include <filesystem>
#include <optional>

#include "maf/codepage.h"
#include "maf/extraction_paths.h"
#include "maf/numbered_names.h"
#include "maf/reader.h"
#include "maf/writer.h"

namespace maf {

enum class ForeignFormat { kZip, kTar, kTarGz, kTarXz, kTarBz2, kSevenZip };

// The format that a file name asks for by its ending, in any letter case:
// .zip; .tar; .tar.gz or .tgz; .tar.xz or .txz; .tar.bz2, .tbz2 or .tbz;
// .7z. Nothing for any other name.
std::optional<ForeignFormat> FormatOfName(const std::filesystem::path& name);

struct ConvertOptions {
  // How members are named, in UTF-8: as extraction names them.
  NamingOptions naming;
  // Bytes of member data done, of all; returning false cancels.
  ProgressCallback progress;
};

// Writes the members of the MAF archive at `archive_path` into a new
// archive `output` of `format`, in directory order: each a regular file
// (permissions 0644, the MAF archive's modification time) at the path, in
// UTF-8, that extraction with `options.naming` would give it on Windows
// (ExtractionPaths with `portable` names: directly in the archive, or below
// its stored folders; relative, "/" the only separator, no ".." and no
// drive).
// Data is copied in bounded memory. `output` is built as WriteArchive
// builds an archive: unnamed (or hidden) until complete, then flushed and
// put in place of that name, so a failure leaves nothing and an existing
// file untouched. Safe to run on a worker thread.
//
// Throws OpenError, ReadError; DamagedArchiveError, before anything is
// written, when the directory is damaged or any member cannot be recovered
// whole (SalvageSurvey's first loss: data beyond the end of the file,
// overlapping data); CreateError, WriteError; Cancelled.
void ConvertArchive(const std::filesystem::path& archive_path, const std::filesystem::path& output,
                    ForeignFormat format, const ConvertOptions& options = {});

// The code page the ZIP format gives names not marked as UTF-8: CP437.
inline constexpr CodePage kZipNameCodePage{437};

// Guesses the code page of the names of the ZIP archive in `other` that
// are not marked as UTF-8 (DetectCodePage of those names; a weak guess when
// there are none, or `other` is of another format, whose names carry their
// character set). Throws ForeignArchiveError as PackFromArchive does.
CodePageGuess GuessForeignCodePage(ByteSource& other, const std::filesystem::path& other_name);
// The same for the file at `other`; throws OpenError when it cannot be
// opened.
CodePageGuess GuessForeignCodePage(const std::filesystem::path& other);

// Writes the MAF archive `archive_path` holding the regular files of the
// ZIP, tar (plain, or compressed with gzip, bzip2 or xz) or 7z archive in
// `other` (named `other_name` in messages), in their order there. Each is
// stored under its path in that archive, folders separated by backslashes,
// converted to `options.code_page` as WriteArchive converts names
// (MakeStoredName; `options.notice` hears of every name shortened). ZIP
// names not marked as UTF-8 are read in `other_code_page`. Folders
// are left out; links and other entries that are not regular files are
// left out with a notice. Reads `other` twice, the first time for names
// and sizes only; nothing larger than a read block is kept in memory.
// Written with WriteArchive's safety: nothing is left of a failed pack, an
// existing file is untouched. `options.progress` gets bytes of member data
// done.
//
// Throws, before anything is written: PackError naming the member when one
// is 2 GiB or larger or the archive would grow beyond 2 GiB, when its name
// has characters `options.code_page` cannot hold (a name is never changed
// silently), or the list is longer than one archive's directory holds;
// ForeignArchiveError when
// `other` is not an archive of those formats, is damaged, or holds data
// that cannot be read (an encrypted member). While writing:
// ForeignArchiveError when `other` reads differently the second time,
// CreateError, WriteError, Cancelled.
void PackFromArchive(const std::filesystem::path& archive_path, ByteSource& other,
                     const std::filesystem::path& other_name, const WriteOptions& options = {},
                     CodePage other_code_page = kZipNameCodePage);
// The same for the file at `other`; throws OpenError when it cannot be
// opened.
void PackFromArchive(const std::filesystem::path& archive_path, const std::filesystem::path& other,
                     const WriteOptions& options = {}, CodePage other_code_page = kZipNameCodePage);

}  // namespace maf
