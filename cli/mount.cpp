// maf mount: an archive as a read-only folder through FUSE. Every member is
// a file under the name extraction would give it, with the size the
// directory gave it at mounting; each read is answered from the archive
// file in full or not at all, and no more than one read's bytes are ever
// held in memory.
#define FUSE_USE_VERSION 312

#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "console.h"
#include "maf/browse.h"
#include "maf/codepage.h"
#include "maf/errors.h"
#include "maf/extraction_paths.h"
#include "maf/reader.h"

namespace cli {
namespace {

// How long the kernel may keep names and attributes: the folder never
// changes while it is mounted.
constexpr double kCacheSeconds = 86400;

// One file or folder of the mounted tree; its inode number is its index in
// the table plus 1, so the root is FUSE_ROOT_ID.
struct Node {
  fuse_ino_t parent = FUSE_ROOT_ID;
  bool folder = false;
  std::uint64_t offset = 0;  // files: where the data starts in the archive
  std::uint64_t size = 0;
  std::vector<std::pair<std::string, fuse_ino_t>> children;  // folders, in listing order
  std::unordered_map<std::string, fuse_ino_t> by_name;
};

class MountedArchive {
 public:
  MountedArchive(int archive_fd, const maf::BrowseListing& listing, const struct stat& archive)
      : fd_(archive_fd), archive_(archive) {
    nodes_.emplace_back();
    nodes_.back().folder = true;
    for (const maf::BrowseFile& file : listing.files) Add(file);
  }

  const Node* Find(fuse_ino_t ino) const {
    return ino >= 1 && ino <= nodes_.size() ? &nodes_[ino - 1] : nullptr;
  }

  struct stat Attributes(fuse_ino_t ino) const {
    const Node& node = nodes_[ino - 1];
    struct stat st = {};
    st.st_ino = ino;
    st.st_uid = archive_.st_uid;
    st.st_gid = archive_.st_gid;
    st.st_atim = archive_.st_atim;
    st.st_mtim = archive_.st_mtim;
    st.st_ctim = archive_.st_ctim;
    if (node.folder) {
      st.st_mode = S_IFDIR | 0555;
      st.st_nlink = 2;
    } else {
      st.st_mode = S_IFREG | 0444;
      st.st_nlink = 1;
      st.st_size = static_cast<off_t>(node.size);
      st.st_blocks = static_cast<blkcnt_t>((node.size + 511) / 512);
    }
    st.st_blksize = 1 << 20;
    return st;
  }

  // Reads exactly `n` bytes at `position` of the archive. An archive cut
  // short while mounted holds fewer: that is EIO, since a short answer
  // would read as the member's end and the kernel would shrink the file to
  // it. Returns 0 or the error number.
  int ReadWhole(std::uint64_t position, char* out, std::size_t n) const {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(position + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return EIO;
      done += static_cast<std::size_t>(got);
    }
    return 0;
  }

 private:
  // Adds a file under its path, making the folders on the way.
  void Add(const maf::BrowseFile& file) {
    fuse_ino_t parent = FUSE_ROOT_ID;
    std::string_view rest = file.path;
    for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
      parent = Child(parent, std::string(rest.substr(0, slash)), true);
      rest.remove_prefix(slash + 1);
    }
    const fuse_ino_t ino = Child(parent, std::string(rest), false);
    nodes_[ino - 1].offset = file.offset;
    nodes_[ino - 1].size = file.size;
  }

  fuse_ino_t Child(fuse_ino_t parent, const std::string& name, bool folder) {
    const auto found = nodes_[parent - 1].by_name.find(name);
    if (found != nodes_[parent - 1].by_name.end()) return found->second;
    nodes_.emplace_back();
    nodes_.back().parent = parent;
    nodes_.back().folder = folder;
    const fuse_ino_t ino = nodes_.size();
    nodes_[parent - 1].children.emplace_back(name, ino);
    nodes_[parent - 1].by_name.emplace(name, ino);
    return ino;
  }

  int fd_;
  struct stat archive_;
  std::vector<Node> nodes_;
};

// The archive open for reading through a descriptor of its own: member
// data is read from it, and the listing is read through the same
// descriptor, so both see one and the same file.
class ArchiveDescriptor : public maf::ByteSource {
 public:
  explicit ArchiveDescriptor(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw maf::OpenError(path, errno);
    if (::fstat(fd_, &stat_) != 0) Fail(errno);
    if (S_ISDIR(stat_.st_mode)) Fail(EISDIR);
  }
  ~ArchiveDescriptor() override { ::close(fd_); }
  ArchiveDescriptor(const ArchiveDescriptor&) = delete;
  ArchiveDescriptor& operator=(const ArchiveDescriptor&) = delete;

  std::uint64_t Size() override { return static_cast<std::uint64_t>(stat_.st_size); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, n - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw maf::ReadError(path_);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  int fd() const { return fd_; }
  const struct stat& Stat() const { return stat_; }

 private:
  [[noreturn]] void Fail(int error) {
    ::close(fd_);
    throw maf::OpenError(path_, error);
  }

  std::filesystem::path path_;
  int fd_ = -1;
  struct stat stat_ = {};
};

MountedArchive& Archive(fuse_req_t req) {
  return *static_cast<MountedArchive*>(fuse_req_userdata(req));
}

void ReplyEntry(fuse_req_t req, const MountedArchive& archive, fuse_ino_t ino) {
  fuse_entry_param entry = {};
  entry.ino = ino;
  entry.attr = archive.Attributes(ino);
  entry.attr_timeout = kCacheSeconds;
  entry.entry_timeout = kCacheSeconds;
  fuse_reply_entry(req, &entry);
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  const MountedArchive& archive = Archive(req);
  const Node* folder = archive.Find(parent);
  if (folder == nullptr || !folder->folder) {
    fuse_reply_err(req, ENOTDIR);
    return;
  }
  const auto found = folder->by_name.find(name);
  if (found == folder->by_name.end()) {
    // The kernel may remember that the name is missing, too.
    fuse_entry_param entry = {};
    entry.entry_timeout = kCacheSeconds;
    fuse_reply_entry(req, &entry);
    return;
  }
  ReplyEntry(req, archive, found->second);
}

void GetAttr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  const MountedArchive& archive = Archive(req);
  if (archive.Find(ino) == nullptr) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  const struct stat st = archive.Attributes(ino);
  fuse_reply_attr(req, &st, kCacheSeconds);
}

void ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
  const MountedArchive& archive = Archive(req);
  const Node* folder = archive.Find(ino);
  if (folder == nullptr || !folder->folder) {
    fuse_reply_err(req, ENOTDIR);
    return;
  }
  // Entry k of the listing is ".", "..", then the children; `offset` is the
  // number of entries already returned.
  std::vector<char> buffer(size);
  std::size_t used = 0;
  const std::size_t total = folder->children.size() + 2;
  for (auto k = static_cast<std::size_t>(offset); k < total; ++k) {
    struct stat st = {};
    const char* name;
    if (k < 2) {
      name = k == 0 ? "." : "..";
      st.st_ino = k == 0 ? ino : folder->parent;
      st.st_mode = S_IFDIR;
    } else {
      name = folder->children[k - 2].first.c_str();
      st.st_ino = folder->children[k - 2].second;
      st.st_mode = archive.Find(st.st_ino)->folder ? S_IFDIR : S_IFREG;
    }
    const std::size_t needed = fuse_add_direntry(req, buffer.data() + used, size - used, name, &st,
                                                 static_cast<off_t>(k + 1));
    if (needed > size - used) break;
    used += needed;
  }
  fuse_reply_buf(req, buffer.data(), used);
}

void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  const Node* node = Archive(req).Find(ino);
  if (node == nullptr) {
    fuse_reply_err(req, ENOENT);
  } else if (node->folder) {
    fuse_reply_err(req, EISDIR);
  } else if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
  } else {
    // The member never changes while mounted: the kernel keeps what it has
    // read across opens.
    fi->keep_cache = 1;
    fuse_reply_open(req, fi);
  }
}

void Read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
  const MountedArchive& archive = Archive(req);
  const Node* node = archive.Find(ino);
  if (node == nullptr || node->folder) {
    fuse_reply_err(req, EISDIR);
    return;
  }
  const auto at = static_cast<std::uint64_t>(offset);
  const auto n = static_cast<std::size_t>(
      at >= node->size ? 0 : std::min<std::uint64_t>(size, node->size - at));
  // Read into memory rather than spliced from the archive, so that a read
  // the archive can no longer serve in full is seen. One buffer a worker
  // thread, as large as the largest read the kernel asked for.
  thread_local std::vector<char> buffer;
  if (buffer.size() < n) buffer.resize(n);
  if (const int error = archive.ReadWhole(node->offset + at, buffer.data(), n); error != 0) {
    fuse_reply_err(req, error);
    return;
  }
  fuse_reply_buf(req, buffer.data(), n);
}

void StatFs(fuse_req_t req, fuse_ino_t) {
  struct statvfs st = {};
  st.f_bsize = 4096;
  st.f_frsize = 4096;
  st.f_namemax = 255;
  fuse_reply_statfs(req, &st);
}

// What FUSE itself says goes to standard error in maf's own form.
void Log(enum fuse_log_level level, const char* format, va_list args) {
  if (level > FUSE_LOG_ERR) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '.')) line.pop_back();
  if (line.starts_with("fuse: ")) line.erase(0, 6);
  PrintError(line);
}

// A mount option's value with the characters FUSE's option parser treats
// specially escaped.
std::string OptionValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ',' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int Mount(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  if (operands.size() != 2) throw UsageError{"mount needs an archive and a mount point"};
  const std::filesystem::path archive_path = console::ArgPath(operands[0]);
  const std::filesystem::path mountpoint = console::ArgPath(operands[1]);
  maf::NamingOptions naming;
  naming.code_page = arguments.code_page().ForArchive(archive_path);
  naming.full_paths = arguments.Has("--full-paths");

  ArchiveDescriptor source(archive_path);
  const maf::BrowseListing listing = maf::BrowseArchive(source, archive_path, naming);
  for (const std::string& line : listing.losses) {
    PrintError(maf::DamagedArchive(archive_path, line).what());
  }

  struct stat point;
  if (::stat(mountpoint.c_str(), &point) != 0) {
    throw maf::MountPointError(mountpoint, errno);
  }
  if (!S_ISDIR(point.st_mode)) {
    throw maf::MountPointError(mountpoint, ENOTDIR);
  }

  MountedArchive mounted(source.fd(), listing, source.Stat());
  fuse_lowlevel_ops ops = {};
  ops.lookup = Lookup;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.statfs = StatFs;

  fuse_set_log_func(Log);
  const std::string options =
      "ro,default_permissions,subtype=maf,fsname=" + OptionValue(maf::ExpandedPath(archive_path));
  std::vector<std::string> argv_text = {"maf", "-o", options};
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  fuse_args fargs = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  fuse_session* session = fuse_session_new(&fargs, &ops, sizeof ops, &mounted);
  // Parsing may have copied the arguments into memory of its own.
  fuse_opt_free_args(&fargs);
  if (session == nullptr) return 1;
  int status = 1;
  if (fuse_set_signal_handlers(session) == 0) {
    if (fuse_session_mount(session, mountpoint.c_str()) == 0) {
      fuse_loop_config* config = fuse_loop_cfg_create();
      // Ended by fusermount3 -u (0) or by a signal (its number) alike.
      status = fuse_session_loop_mt(session, config) < 0 ? 1 : 0;
      fuse_loop_cfg_destroy(config);
      fuse_session_unmount(session);
    }
    fuse_remove_signal_handlers(session);
  }
  fuse_session_destroy(session);
  return status;
}

}  // namespace cli
