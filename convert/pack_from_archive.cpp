// MAF archives made of the regular files of a ZIP, tar or 7z archive.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gzip_stream.h"
#include "maf/codepage.h"
#include "maf/convert.h"
#include "maf/errors.h"
#include "maf/format.h"
#include "maf/names.h"
#include "maf/stored_name.h"
#include "system/file_io.h"
#include "system/pending_file.h"
#include "utf8_locale.h"

namespace maf {
namespace {

// Bytes handed to libarchive per read, and member data copied per write.
constexpr std::size_t kBlock = std::size_t{1} << 20;
// Directory records encoded per write.
constexpr std::size_t kRecordsPerWrite = 1024;

struct ArchiveReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive reading a ByteSource through callbacks, so that files and
// memory (the fuzzer's) are read alike, and ZIP archives are read through
// their central directory, which needs seeking. A gzip file is inflated
// here rather than by libarchive, which does not check its checksum, and
// is read to its end once the archive in it ends.
class ForeignReader {
 public:
  // `zip_charset`, when given, is the character set libarchive reads ZIP
  // names in that are not marked as UTF-8.
  ForeignReader(ByteSource& source, const std::filesystem::path& name,
                const char* zip_charset = nullptr)
      : source_(source),
        name_(name),
        size_(source.Size()),
        block_(new char[kBlock]),
        a_(archive_read_new()) {
    if (GzipStream::IsGzip(source)) gzip_ = std::make_unique<GzipStream>(source, name);
    if (!a_) throw std::bad_alloc();
    archive* r = a_.get();
    archive_read_support_filter_gzip(r);
    archive_read_support_filter_bzip2(r);
    archive_read_support_filter_xz(r);
    archive_read_support_format_zip(r);
    archive_read_support_format_tar(r);
    archive_read_support_format_gnutar(r);
    archive_read_support_format_7zip(r);
    if (zip_charset != nullptr) {
      Check(archive_read_set_format_option(r, "zip", "hdrcharset", zip_charset));
    }
    archive_read_set_callback_data(r, this);
    archive_read_set_read_callback(r, &ForeignReader::Read);
    archive_read_set_skip_callback(r, &ForeignReader::Skip);
    if (!gzip_) archive_read_set_seek_callback(r, &ForeignReader::Seek);
    Check(archive_read_open1(r));
  }

  // The next entry, or null at the end (of the compressed data too).
  archive_entry* Next() {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a_.get(), &entry);
    if (status == ARCHIVE_EOF) {
      if (gzip_) gzip_->ReadToEnd();
      return nullptr;
    }
    Check(status);
    return entry;
  }

  // Up to `n` bytes of the current entry's data; 0 at its end.
  std::size_t Data(void* buffer, std::size_t n) {
    const la_ssize_t got = archive_read_data(a_.get(), buffer, n);
    if (got < 0) Fail();
    return static_cast<std::size_t>(got);
  }

  bool IsZip() const {
    return (archive_format(a_.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
  }

  [[noreturn]] void Fail() {
    // A failure of the source itself, kept while libarchive unwound.
    if (failure_) std::rethrow_exception(failure_);
    const char* text = archive_error_string(a_.get());
    throw ForeignArchiveError(name_, text != nullptr ? text : "libarchive failed");
  }

 private:
  void Check(int status) {
    if (status < ARCHIVE_WARN) Fail();
  }

  // The callbacks never let an exception pass through libarchive's C code:
  // it is kept and thrown again once libarchive has returned.
  static la_ssize_t Read(archive*, void* data, const void** buffer) {
    auto* self = static_cast<ForeignReader*>(data);
    *buffer = self->block_.get();
    try {
      if (self->gzip_)
        return static_cast<la_ssize_t>(self->gzip_->Read(self->block_.get(), kBlock));
      const std::size_t got = self->source_.ReadAt(self->position_, self->block_.get(), kBlock);
      self->position_ += got;
      return static_cast<la_ssize_t>(got);
    } catch (...) {
      self->failure_ = std::current_exception();
      return ARCHIVE_FATAL;
    }
  }

  static la_int64_t Skip(archive*, void* data, la_int64_t request) {
    auto* self = static_cast<ForeignReader*>(data);
    // Inflated data is stepped over by reading it.
    if (self->gzip_) return 0;
    const std::uint64_t size = self->size_;
    const std::uint64_t left = size > self->position_ ? size - self->position_ : 0;
    const auto skipped = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(request));
    self->position_ += skipped;
    return static_cast<la_int64_t>(skipped);
  }

  static la_int64_t Seek(archive*, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<ForeignReader*>(data);
    const auto size = static_cast<la_int64_t>(self->size_);
    const la_int64_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? static_cast<la_int64_t>(self->position_)
                                                 : size;
    const la_int64_t to = base + offset;
    if (to < 0) return ARCHIVE_FATAL;
    self->position_ = static_cast<std::uint64_t>(to);
    return to;
  }

  ByteSource& source_;
  const std::filesystem::path& name_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  std::exception_ptr failure_;
  std::unique_ptr<GzipStream> gzip_;
  std::unique_ptr<char[]> block_;
  std::unique_ptr<archive, ArchiveReadDeleter> a_;
};

// The entry's path as UTF-8, however the archive encoded it.
std::string EntryPath(archive_entry* entry) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  if (const char* raw = archive_entry_pathname(entry)) return raw;
  return {};
}

// The entries of another archive with their paths in UTF-8. ZIP names
// that are not marked as UTF-8 are in whatever code page their tool used
// (the format says CP437; Windows' own tools write the OEM code page):
// they are read in the code page given. libarchive does not say which
// names are marked, so a second reader goes in step with the first and
// reads unmarked names as ISO-8859-1, which keeps every byte: where the
// two differ, the name is unmarked and not ASCII, and its bytes are the
// second reader's characters.
class EntryReader {
 public:
  EntryReader(ByteSource& source, const std::filesystem::path& name, CodePage code_page)
      : source_(source), name_(name), code_page_(code_page), reader_(source, name) {}

  // The next entry, or null at the end.
  archive_entry* Next() {
    archive_entry* entry = reader_.Next();
    if (first_) {
      first_ = false;
      if (entry != nullptr && reader_.IsZip()) {
        bytes_reader_ = std::make_unique<ForeignReader>(source_, name_, "ISO-8859-1");
      }
    }
    if (bytes_reader_) bytes_entry_ = entry != nullptr ? bytes_reader_->Next() : nullptr;
    return entry;
  }

  std::size_t Data(void* buffer, std::size_t n) { return reader_.Data(buffer, n); }

  // The bytes of the name of `entry`, the current one, when it is a ZIP
  // name not marked as UTF-8 and not ASCII.
  std::optional<std::string> UnmarkedName(archive_entry* entry) const {
    if (bytes_entry_ == nullptr) return std::nullopt;
    const char* read = archive_entry_pathname(entry);
    const char* latin1 = archive_entry_pathname(bytes_entry_);
    if (read == nullptr || latin1 == nullptr || std::strcmp(read, latin1) == 0) return std::nullopt;
    std::string bytes;
    for (const char16_t c : Utf8ToUtf16(latin1)) {
      if (c > 0xFF) return std::nullopt;
      bytes += static_cast<char>(c);
    }
    return bytes;
  }

  // The path of `entry`, the current one, in UTF-8.
  std::string Path(archive_entry* entry) const {
    if (const std::optional<std::string> bytes = UnmarkedName(entry)) {
      return Utf16ToUtf8(DecodeName(*bytes, code_page_));
    }
    return EntryPath(entry);
  }

 private:
  ByteSource& source_;
  const std::filesystem::path& name_;
  CodePage code_page_;
  ForeignReader reader_;
  std::unique_ptr<ForeignReader> bytes_reader_;
  archive_entry* bytes_entry_ = nullptr;
  bool first_ = true;
};

// What an entry that is not a regular file is, for the notice that leaves
// it out; empty for folders, which are left out silently.
std::string KindOfEntry(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return "a hard link";
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      return "a regular file";
    case AE_IFDIR:
      return {};
    case AE_IFLNK:
      return "a symbolic link";
    case AE_IFIFO:
      return "a named pipe";
    case AE_IFCHR:
      return "a character device";
    case AE_IFBLK:
      return "a block device";
    case AE_IFSOCK:
      return "a socket";
  }
  return "not a regular file";
}

bool IsRegularFile(archive_entry* entry) {
  return archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
}

// The name a member of another archive is stored under: its path there,
// folders separated by backslashes as in names packed on Windows, so that
// its display name is the file's own name on every system.
std::string StoredNameOf(const std::string& utf8_path, const WriteOptions& options,
                         const std::filesystem::path& other) {
  const NoticeCallback& notice = options.notice;
  std::u16string path = Utf8ToUtf16(utf8_path);
  // A name is never changed silently: one that the code page cannot hold
  // (or that could not be decoded) is refused, before anything is written.
  if (DecodeName(EncodeText(path, options.code_page), options.code_page) != path) {
    throw ForeignNameNotInCodePageError(other, EscapeText(utf8_path), options.code_page.Name());
  }
  std::replace(path.begin(), path.end(), u'\\', u'/');
  StoredName stored = MakeStoredName(path, options.code_page);
  // In none of the code pages names are stored in is "/" a byte of a
  // character of two bytes.
  std::replace(stored.bytes.begin(), stored.bytes.end(), '/', '\\');
  if (stored.shortened && notice) {
    notice("Name of member \"" + EscapeText(utf8_path) + "\" of \"" + ExpandedPath(other) +
           "\" is longer than 255 bytes; stored as \"" +
           EscapedName(stored.bytes, options.code_page) + "\"");
  }
  return stored.bytes;
}

// The first pass: names and sizes of the regular files, checked against
// the format's limits before anything is written.
std::vector<TFileNfo> MeasureMembers(ByteSource& source, const std::filesystem::path& other,
                                     const std::filesystem::path& archive_path,
                                     const WriteOptions& options, CodePage other_code_page) {
  const NoticeCallback& notice = options.notice;
  EntryReader reader(source, other, other_code_page);
  std::vector<TFileNfo> records;
  std::uint64_t data = 0;
  std::unique_ptr<char[]> scratch;
  while (archive_entry* entry = reader.Next()) {
    const std::string path = reader.Path(entry);
    if (!IsRegularFile(entry)) {
      const std::string kind = KindOfEntry(entry);
      if (!kind.empty() && notice) {
        notice("Left out \"" + EscapeText(path) + "\" of \"" + ExpandedPath(other) + "\": it is " +
               kind + ", not a regular file");
      }
      continue;
    }
    std::uint64_t size = 0;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
      size = static_cast<std::uint64_t>(archive_entry_size(entry));
    } else {
      // A size known only from the data itself: counted, up to the limit.
      if (!scratch) scratch = std::make_unique<char[]>(kBlock);
      for (std::size_t got; (got = reader.Data(scratch.get(), kBlock)) > 0;) {
        size += got;
        if (size > static_cast<std::uint64_t>(kMaxInt32)) break;
      }
    }
    if (size > static_cast<std::uint64_t>(kMaxInt32))
      throw ForeignMemberTooLargeError(other, EscapeText(path));
    TFileNfo record;
    record.fn = StoredNameOf(path, options, other);
    record.size = static_cast<std::int32_t>(size);
    records.push_back(std::move(record));
    if (DataStart(records.size()) > static_cast<std::uint64_t>(kMaxInt32)) {
      throw TooManyFilesError(archive_path, records.size());
    }
    // Checked as the members come too, before libarchive is asked to step
    // over data that may not even be there.
    data += size;
    if (DataStart(records.size()) + data > kMaxArchiveDataEnd) {
      throw ForeignArchiveTooLargeError(other, EscapeText(path));
    }
  }
  std::uint64_t position = DataStart(records.size());
  for (TFileNfo& record : records) {
    const auto size = static_cast<std::uint64_t>(record.size);
    if (position + size > kMaxArchiveDataEnd) {
      throw ForeignArchiveTooLargeError(other, EscapedName(record.fn, options.code_page));
    }
    record.offset = static_cast<std::int32_t>(position);
    position += size;
  }
  return records;
}

void WriteDirectory(File& out, const std::vector<TFileNfo>& records) {
  unsigned char count_bytes[kCountSize];
  EncodeInt32(static_cast<std::int32_t>(records.size()), count_bytes);
  out.Write(count_bytes, kCountSize);
  std::unique_ptr<unsigned char[]> block(
      new unsigned char[std::min(records.size(), kRecordsPerWrite) * kRecordSize + 1]);
  for (std::size_t first = 0; first < records.size(); first += kRecordsPerWrite) {
    const std::size_t n = std::min(records.size() - first, kRecordsPerWrite);
    for (std::size_t i = 0; i < n; ++i) {
      EncodeRecord(records[first + i], block.get() + i * kRecordSize);
    }
    out.Write(block.get(), n * kRecordSize);
  }
}

}  // namespace

CodePageGuess GuessForeignCodePage(ByteSource& other, const std::filesystem::path& other_name) {
  const Utf8Locale utf8_names;
  EntryReader reader(other, other_name, kZipNameCodePage);
  std::vector<std::string> names;
  // The detector reads the first few megabytes of names: no more are kept.
  constexpr std::size_t kNamesToKeep = std::size_t{4} << 20;
  std::size_t kept = 0;
  while (archive_entry* entry = reader.Next()) {
    std::optional<std::string> bytes = reader.UnmarkedName(entry);
    if (!bytes) continue;
    kept += bytes->size() + 1;
    names.push_back(std::move(*bytes));
    if (kept >= kNamesToKeep) break;
  }
  return DetectCodePage(std::vector<std::string_view>(names.begin(), names.end()));
}

CodePageGuess GuessForeignCodePage(const std::filesystem::path& other) {
  FileSource source(other);
  return GuessForeignCodePage(source, other);
}

void PackFromArchive(const std::filesystem::path& archive_path, ByteSource& other,
                     const std::filesystem::path& other_name, const WriteOptions& options,
                     CodePage other_code_page) {
  const Utf8Locale utf8_names;
  const ProgressCallback& progress = options.progress;
  const std::vector<TFileNfo> records =
      MeasureMembers(other, other_name, archive_path, options, other_code_page);
  std::uint64_t total = 0;
  for (const TFileNfo& record : records) total += static_cast<std::uint64_t>(record.size);

  const std::filesystem::path target = ResolveOutputPath(archive_path);
  const std::filesystem::path parent = target.parent_path();
  Folder folder(parent.empty() ? std::filesystem::path(".") : parent, target);
  const std::string name = NameInFolder(target.filename());
  // An editor at work on the archive replaced is waited for, and its lock
  // held until the new archive is in place.
  File replaced = File::LockForReplacing(target);
  PendingFile pending(folder, "." + name.substr(0, 100), name);
  File& out = pending.file();
  WriteDirectory(out, records);

  // The second pass: the same regular files, in the same order, each with
  // exactly the size measured.
  ForeignReader reader(other, other_name);
  std::unique_ptr<char[]> block(new char[kBlock]);
  std::uint64_t done = 0;
  std::size_t i = 0;
  const auto changed = [&](const std::string& path) {
    return ForeignMemberChangedError(other_name, EscapeText(path));
  };
  while (archive_entry* entry = reader.Next()) {
    if (!IsRegularFile(entry)) continue;
    const std::string path = EntryPath(entry);
    if (i >= records.size()) throw changed(path);
    const auto size = static_cast<std::uint64_t>(records[i].size);
    if (progress && !progress(done, total, path)) throw Cancelled();
    std::uint64_t copied = 0;
    for (std::size_t got; (got = reader.Data(block.get(), kBlock)) > 0;) {
      if (copied + got > size) throw changed(path);
      out.Write(block.get(), got);
      copied += got;
      done += got;
      if (progress && !progress(done, total, path)) throw Cancelled();
    }
    if (copied != size) throw changed(path);
    ++i;
  }
  if (i != records.size()) throw ForeignArchiveChangedError(other_name);
  if (progress && !progress(done, total, {})) throw Cancelled();
  if (!kReplacesOpenFiles) replaced = File();
  pending.CommitReplacing(name);
}

void PackFromArchive(const std::filesystem::path& archive_path, const std::filesystem::path& other,
                     const WriteOptions& options, CodePage other_code_page) {
  FileSource source(other);
  PackFromArchive(archive_path, source, other, options, other_code_page);
}

}  // namespace maf
