// WriteArchive: the bytes it writes, and what every failure leaves on disk.
#include "maf/writer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Member;
using test::ReadBytes;
#ifndef _WIN32
using test::ScopedLimit;
#endif
using test::TempFolder;
using test::Tree;
using test::WriteBytes;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr char kPrevious[] = "previous archive, left alone by a failed pack";

// A file of `size` bytes that occupies no disk space.
void MakeSparse(const std::filesystem::path& path, std::uint64_t size) {
  WriteBytes(path, "");
  std::filesystem::resize_file(path, size);
}

class WriterTest : public test::FolderTest {};

TEST_F(WriterTest, DuplicatesEmptyAndReadOnlySources) {
  const auto a = Source("a.txt", "abc");
  const auto empty = Source("empty", "");
  const auto read_only = Source("ro.txt", "read only");
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
  const auto last_empty = Source("last", "");
  WriteArchive(folder_ / "out.MAF", {a, empty, a, read_only, last_empty});

  const std::string bytes = ReadBytes(folder_ / "out.MAF");
  EXPECT_EQ(bytes, BuildArchive({{a.string(), "abc"},
                                 {empty.string(), ""},
                                 {a.string(), "abc"},
                                 {read_only.string(), "read only"},
                                 {last_empty.string(), ""}}));
  // Spelled out: an empty member shares its offset with the next, and the
  // last one points at the end of the file.
  const std::uint32_t data_start = 4 + 5 * 280;
  EXPECT_EQ(test::ReadLe32(bytes, 4 + 280 * 1 + 256), 0u);
  EXPECT_EQ(test::ReadLe32(bytes, 4 + 280 * 1 + 260), data_start + 3);
  EXPECT_EQ(test::ReadLe32(bytes, 4 + 280 * 2 + 260), data_start + 3);
  EXPECT_EQ(test::ReadLe32(bytes, 4 + 280 * 4 + 260), bytes.size());
  EXPECT_EQ(Tree(folder_.path()),
            (std::set<std::string>{"a.txt", "empty", "ro.txt", "last", "out.MAF"}));
}

// A path with "." and ".." is stored resolved by name, and the file read
// is the one that name names, also where a folder on the way is a link.
TEST_F(WriterTest, StoresAndReadsPathsWithDotsResolved) {
  std::filesystem::create_directories(folder_ / "top");
  std::filesystem::create_directories(folder_ / "elsewhere/deep");
  const auto up = Source("top/up.txt", "top");
  Source("elsewhere/up.txt", "elsewhere");
  const std::filesystem::path by_name = folder_ / "top/./sub/../up.txt";
  WriteArchive(folder_ / "out.MAF", {by_name});
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"), BuildArchive({{up.string(), "top"}}));

  if (const std::string why = test::NoSymbolicLinks(folder_.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::filesystem::create_directory_symlink(folder_ / "elsewhere/deep", folder_ / "top/link");
  const std::filesystem::path via_link = folder_ / "top/link/../up.txt";
  ASSERT_EQ(ReadBytes(via_link), "elsewhere");  // as the system resolves it
  WriteArchive(folder_ / "out.MAF", {via_link, by_name});
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"),
            BuildArchive({{up.string(), "top"}, {up.string(), "top"}}));
}

// Files renamed before packing are stored under their folder and the new
// name, their data read from the file as always; the others keep theirs,
// and two files given one name are told of.
TEST_F(WriterTest, StoresFilesUnderTheNamesGiven) {
  std::filesystem::create_directories(folder_ / "docs");
  const auto a = Source("docs/a.txt", "alpha");
  const auto b = Source("b.txt", "beta");
  const auto c = Source("c.txt", "gamma");
  WriteOptions options;
  options.file_names = {u"отчёт.txt", u""};  // c.txt is beyond the names given
  WriteArchive(folder_ / "out.MAF", {a, b, c}, options);
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"),
            BuildArchive({{EncodeName((folder_ / "docs" / u"отчёт.txt").u16string()), "alpha"},
                          {b.string(), "beta"},
                          {c.string(), "gamma"}}));

  // A file renamed to the name another file keeps is told of as a twin.
  std::vector<std::string> notices;
  options.file_names = {u"c.txt"};
  options.notice = [&](std::string_view notice) { notices.emplace_back(notice); };
  WriteArchive(folder_ / "twins.MAF", {b, c}, options);
  EXPECT_EQ(ReadBytes(folder_ / "twins.MAF"),
            BuildArchive({{c.string(), "beta"}, {c.string(), "gamma"}}));
  EXPECT_EQ(notices, std::vector<std::string>{"Files \"" + b.string() + "\" and \"" + c.string() +
                                              "\" are both stored as \"" + c.string() + "\""});
}

TEST_F(WriterTest, ReplacesALongerArchiveWithoutTrailingBytes) {
  WriteBytes(folder_ / "out.MAF", std::string(5000, 'z'));
  const auto a = Source("a.txt", "short");
  WriteArchive(folder_ / "out.MAF", {a});
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"), BuildArchive({{a.string(), "short"}}));
}

TEST_F(WriterTest, OwnPathInTheListPacksTheOldContent) {
  const auto a = Source("a.txt", "first");
  const auto archive = folder_ / "self.MAF";
  WriteArchive(archive, {a});
  const std::string old_archive = ReadBytes(archive);

  WriteArchive(archive, {a, archive});
  EXPECT_EQ(ReadBytes(archive),
            BuildArchive({{a.string(), "first"}, {archive.string(), old_archive}}));
  EXPECT_EQ(Tree(folder_.path()), (std::set<std::string>{"a.txt", "self.MAF"}));
}

TEST_F(WriterTest, OwnPathOfAnArchiveNotYetWrittenIsAMissingSource) {
  const auto archive = folder_ / "new.MAF";
  try {
    WriteArchive(archive, {archive});
    FAIL() << "no error";
  } catch (const SourceError& e) {
    EXPECT_STREQ(e.what(), "The specified file was not found");
    EXPECT_EQ(e.path(), archive);
  }
  EXPECT_TRUE(Tree(folder_.path()).empty());
}

TEST_F(WriterTest, ReportsProgressBeforeEachMemberAndAtTheEnd) {
  const auto a = Source("a", "12345");
  const auto b = Source("b", "");
  const auto c = Source("c", "123");
  struct Call {
    std::uint64_t done, total;
    std::string current;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  WriteArchive(folder_ / "out.MAF", {a, b, c},
               [&](std::uint64_t done, std::uint64_t total, std::string_view current) {
                 calls.push_back({done, total, std::string(current)});
                 return true;
               });
  const std::vector<Call> expected = {
      {0, 8, a.string()}, {5, 8, b.string()}, {5, 8, c.string()}, {8, 8, ""}};
  EXPECT_EQ(calls, expected);
}

// One failing pack: what it throws and that the disk is as it was.
struct FailureCase {
  const char* label;
  // Makes the files and returns the archive path and the list to pack.
  std::function<std::pair<std::filesystem::path, PathList>(const std::filesystem::path& folder)>
      setup;
  // The exact message, given the folder.
  std::function<std::string(const std::filesystem::path& folder)> message;
  enum Kind { kCreate, kSource, kPack } kind;
  // The file the error names, relative to the folder.
  std::string blamed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// A source whose folder is missing, or is a file: POSIX has no number of
// its own for the first, and its number for the second is not in the
// source-file table; Windows has one for both.
#ifdef _WIN32
const std::string kMissingFolderSource = "The specified path was not found";
const std::string kSourceUnderAFile = "The specified path was not found";
#else
const std::string kMissingFolderSource = "The specified file was not found";
const std::string kSourceUnderAFile = "I/O error 20";
#endif

const FailureCase kFailures[] = {
    {"ArchiveInMissingFolder",
     [](const auto& f) {
       WriteBytes(f / "a", "a");
       return std::pair(f / "missing" / "out.MAF", PathList{f / "a"});
     },
     [](const auto& f) {
       return "Cannot create file " + Quoted(f / "missing" / "out.MAF") + ". " +
              test::NoSuchPathText();
     },
     FailureCase::kCreate, "missing/out.MAF"},
    {"ArchiveUnderAFile",
     [](const auto& f) {
       WriteBytes(f / "a", "a");
       return std::pair(f / "a" / "out.MAF", PathList{f / "a"});
     },
     [](const auto& f) {
       return "Cannot create file " + Quoted(f / "a" / "out.MAF") + ". " + test::NotAFolderText();
     },
     FailureCase::kCreate, "a/out.MAF"},
    {"ArchiveIsAFolder",
     [](const auto& f) {
       WriteBytes(f / "a", "a");
       std::filesystem::create_directory(f / "dir.MAF");
       return std::pair(f / "dir.MAF", PathList{f / "a"});
     },
     [](const auto& f) {
       return "Cannot create file " + Quoted(f / "dir.MAF") + ". " + test::IsAFolderText();
     },
     FailureCase::kCreate, "dir.MAF"},
    {"MissingSource",
     [](const auto& f) {
       WriteBytes(f / "a", "a");
       return std::pair(f / "out.MAF", PathList{f / "a", f / "missing.txt"});
     },
     [](const auto&) { return std::string("The specified file was not found"); },
     FailureCase::kSource, "missing.txt"},
    {"SourceInMissingFolder",
     [](const auto& f) { return std::pair(f / "out.MAF", PathList{f / "nowhere" / "a.txt"}); },
     [](const auto&) { return kMissingFolderSource; }, FailureCase::kSource, "nowhere/a.txt"},
    {"FolderAsSource",
     [](const auto& f) {
       std::filesystem::create_directory(f / "folder");
       return std::pair(f / "out.MAF", PathList{f / "folder"});
     },
     [](const auto& f) { return Quoted(f / "folder") + " is a folder; only files can be packed"; },
     FailureCase::kPack, "folder"},
    {"SourceUnderAFile",
     [](const auto& f) {
       WriteBytes(f / "a", "a");
       return std::pair(f / "out.MAF", PathList{f / "a" / "b"});
     },
     [](const auto&) { return kSourceUnderAFile; }, FailureCase::kSource, "a/b"},
    {"SourceOf2GiB",
     [](const auto& f) {
       MakeSparse(f / "big", 2 * kGiB);
       return std::pair(f / "out.MAF", PathList{f / "big"});
     },
     [](const auto& f) {
       return "File " + Quoted(f / "big") + " is too large for a MAF archive (2 GiB or more)";
     },
     FailureCase::kPack, "big"},
    {"SourceOf4GiBPlusOne",  // would wrap to 1 in 32 bits
     [](const auto& f) {
       MakeSparse(f / "huge", 4 * kGiB + 1);
       return std::pair(f / "out.MAF", PathList{f / "huge"});
     },
     [](const auto& f) {
       return "File " + Quoted(f / "huge") + " is too large for a MAF archive (2 GiB or more)";
     },
     FailureCase::kPack, "huge"},
    {"DataEndsOneBytePast2GiB",
     [](const auto& f) {
       MakeSparse(f / "big", 2 * kGiB - 284 + 1);
       return std::pair(f / "out.MAF", PathList{f / "big"});
     },
     [](const auto& f) {
       return "The archive would grow beyond 2 GiB at file " + Quoted(f / "big");
     },
     FailureCase::kPack, "big"},
    {"SecondGiBCrossesTheLimit",
     [](const auto& f) {
       MakeSparse(f / "one", kGiB);
       MakeSparse(f / "two", kGiB);
       return std::pair(f / "out.MAF", PathList{f / "one", f / "two"});
     },
     [](const auto& f) {
       return "The archive would grow beyond 2 GiB at file " + Quoted(f / "two");
     },
     FailureCase::kPack, "two"},
    {"EmptyFileAtOffset2GiB",  // its offset would not fit, though it adds no data
     [](const auto& f) {
       MakeSparse(f / "one", kGiB);
       MakeSparse(f / "two", kGiB - 4 - 3 * 280);
       WriteBytes(f / "empty", "");
       return std::pair(f / "out.MAF", PathList{f / "one", f / "two", f / "empty"});
     },
     [](const auto& f) {
       return "The archive would grow beyond 2 GiB at file " + Quoted(f / "empty");
     },
     FailureCase::kPack, "empty"},
};

class WriterFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  TempFolder folder_;
};

TEST_P(WriterFailureTest, ThrowsTheExactMessageAndWritesNothing) {
  const FailureCase& c = GetParam();
  const auto [archive, list] = c.setup(folder_.path());
  const bool archive_replaceable =
      archive.parent_path() == folder_.path() && !std::filesystem::exists(archive);
  if (archive_replaceable) WriteBytes(archive, kPrevious);
  const std::set<std::string> before = Tree(folder_.path());

  try {
    WriteArchive(archive, list);
    FAIL() << "no error";
  } catch (const CreateError& e) {
    EXPECT_EQ(c.kind, FailureCase::kCreate);
    EXPECT_EQ(e.what(), c.message(folder_.path()));
    EXPECT_EQ(e.path(), folder_ / c.blamed);
  } catch (const SourceError& e) {
    EXPECT_EQ(c.kind, FailureCase::kSource);
    EXPECT_EQ(e.what(), c.message(folder_.path()));
    EXPECT_EQ(e.path(), folder_ / c.blamed);
  } catch (const PackError& e) {
    EXPECT_EQ(c.kind, FailureCase::kPack);
    EXPECT_EQ(e.what(), c.message(folder_.path()));
    EXPECT_EQ(e.path(), folder_ / c.blamed);
  }
  EXPECT_EQ(Tree(folder_.path()), before) << "a file was left behind or removed";
  if (archive_replaceable) {
    EXPECT_EQ(ReadBytes(archive), kPrevious);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.label); });

// Sources that just fit are measured and accepted: the pack is stopped at
// the first progress report, before any data is copied.
// Long runs of small members are read on two threads: the archive must be
// the same as from one, runs must break at the block size and at large
// members, and a failure must name the first failing file in list order
// even when a later one fails too.
TEST_F(WriterTest, LongRunsOfSmallMembers) {
  std::vector<std::filesystem::path> list;
  std::vector<std::string> contents;
  std::vector<Member> expected;
  for (int i = 0; i < 300; ++i) {
    // Mostly small members, a few of 64 KiB and one large one that break
    // the runs, and more bytes than one block holds.
    std::size_t size = static_cast<std::size_t>(i % 7) * 1000;
    if (i % 50 == 49) size = 64 * 1024;
    if (i == 150) size = 300 * 1024;
    std::string data(size, '\0');
    for (std::size_t k = 0; k < size; ++k) data[k] = static_cast<char>('A' + (i + k) % 26);
    list.push_back(Source("m" + std::to_string(i), data));
    contents.push_back(data);
    expected.push_back({list.back().string(), data});
  }
  WriteArchive(folder_ / "out.MAF", list);
  const std::string sound = ReadBytes(folder_ / "out.MAF");
  EXPECT_EQ(sound, BuildArchive(expected));

  // Members 20 and 80 lie in the two halves of the first run.
  for (const std::vector<int>& removed : {std::vector<int>{80}, std::vector<int>{20, 80}}) {
    std::string message;
    std::filesystem::path blamed;
    bool first_call = true;
    try {
      WriteArchive(folder_ / "out.MAF", list, [&](std::uint64_t, std::uint64_t, std::string_view) {
        // Called after the directory pass: the files vanish before their
        // data is read.
        if (first_call) {
          for (const int r : removed) std::filesystem::remove(list[r]);
        }
        first_call = false;
        return true;
      });
    } catch (const SourceError& e) {
      message = e.what();
      blamed = e.path();
    }
    EXPECT_EQ(message, "The specified file was not found");
    EXPECT_EQ(blamed, list[removed.front()]);
    EXPECT_EQ(ReadBytes(folder_ / "out.MAF"), sound);
    for (const int r : removed) WriteBytes(list[r], contents[r]);
  }
}

TEST_F(WriterTest, AcceptsDataEndingExactlyAt2GiB) {
  const std::vector<PathList> lists = {
      {folder_ / "fits"},
      {folder_ / "one", folder_ / "two"},
  };
  MakeSparse(folder_ / "fits", 2 * kGiB - 4 - 280);
  MakeSparse(folder_ / "one", kGiB);
  MakeSparse(folder_ / "two", kGiB - 4 - 2 * 280);
  for (const PathList& list : lists) {
    std::uint64_t reported_total = 0;
    EXPECT_THROW(WriteArchive(folder_ / "out.MAF", list,
                              [&](std::uint64_t, std::uint64_t total, std::string_view) {
                                reported_total = total;
                                return false;
                              }),
                 Cancelled);
    EXPECT_EQ(reported_total, 2 * kGiB - 4 - 280 * list.size());
  }
  EXPECT_EQ(Tree(folder_.path()), (std::set<std::string>{"fits", "one", "two"}));
}

TEST_F(WriterTest, TooManyOpenFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process limit of open handles to lower (RLIMIT_NOFILE)";
#else
  const auto a = Source("a", "a");
  WriteBytes(folder_ / "out.MAF", kPrevious);
  // Two descriptors above the lowest free one: the archive's folder and the
  // archive take them, and the source then cannot be opened.
  const int lowest_free = dup(STDERR_FILENO);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  std::string message;
  std::filesystem::path blamed;
  {
    ScopedLimit limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowest_free) + 2);
    ASSERT_TRUE(limit.ok());
    try {
      WriteArchive(folder_ / "out.MAF", {a});
    } catch (const SourceError& e) {
      message = e.what();
      blamed = e.path();
    }
  }
  EXPECT_EQ(message, "Too many open files");
  EXPECT_EQ(blamed, a);
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"), kPrevious);
  EXPECT_EQ(Tree(folder_.path()), (std::set<std::string>{"a", "out.MAF"}));
#endif
}

// An archive name that is a symbolic link: the file it leads to is
// replaced, beside itself, and the link stays a link. A dangling link
// creates the file it names.
TEST_F(WriterTest, LinkTargetIsWrittenWhereItLeads) {
  if (const std::string why = test::NoSymbolicLinks(folder_.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
#ifdef _WIN32
  GTEST_SKIP() << "on Windows an archive name that is a link is replaced as the link itself";
#endif
  const auto a = Source("a", "alpha");
  std::filesystem::create_directory(folder_ / "real");
  WriteBytes(folder_ / "real" / "target.MAF", kPrevious);
  std::filesystem::create_symlink("real/target.MAF", folder_ / "link.MAF");
  std::filesystem::create_symlink("link.MAF", folder_ / "chain.MAF");
  std::filesystem::create_symlink("real/new.MAF", folder_ / "dangling.MAF");

  WriteArchive(folder_ / "chain.MAF", {a});
  WriteArchive(folder_ / "dangling.MAF", {a, a});

  EXPECT_EQ(ReadBytes(folder_ / "real" / "target.MAF"), BuildArchive({{a.string(), "alpha"}}));
  EXPECT_EQ(ReadBytes(folder_ / "real" / "new.MAF"),
            BuildArchive({{a.string(), "alpha"}, {a.string(), "alpha"}}));
  for (const char* link : {"link.MAF", "chain.MAF", "dangling.MAF"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / link)) << link;
  }
  EXPECT_EQ(Tree(folder_.path()),
            (std::set<std::string>{"a", "real", "real/target.MAF", "real/new.MAF", "link.MAF",
                                   "chain.MAF", "dangling.MAF"}));
}

// Packing over an archive keeps who may read it, and (where the system lets
// us, as for the superuser) whose it is.
TEST_F(WriterTest, ReplacedArchiveKeepsPermissionsAndOwner) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no POSIX permission bits and owners; what it keeps of the file "
                  "replaced (attributes, security descriptor) is tested in windows_archive_tests";
#else
  const auto a = Source("a", "alpha");
  const std::filesystem::path out = folder_ / "out.MAF";
  WriteBytes(out, kPrevious);
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  const bool superuser = geteuid() == 0;
  if (superuser) {
    ASSERT_EQ(chown(out.c_str(), 1234, 5678), 0);
  }

  WriteArchive(out, {a});

  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (superuser) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  EXPECT_EQ(ReadBytes(out), BuildArchive({{a.string(), "alpha"}}));
#endif
}

// A large source that grows while it is copied is refused when its copy
// is complete; the old archive stays.
TEST_F(WriterTest, LargeSourceThatGrowsWhileCopiedIsRefused) {
  const auto big = Source("big", std::string(40 << 20, 'b'));
  WriteBytes(folder_ / "out.MAF", kPrevious);
  bool grown = false;
  try {
    WriteArchive(folder_ / "out.MAF", {big},
                 [&](std::uint64_t done, std::uint64_t total, std::string_view) {
                   if (done > 0 && done < total && !grown) {
                     std::ofstream(big, std::ios::app) << 'x';
                     grown = true;
                   }
                   return true;
                 });
    ADD_FAILURE() << "no error";
  } catch (const PackError& e) {
    EXPECT_EQ(std::string(e.what()),
              "File \"" + big.string() + "\" changed its size while it was being packed");
  }
  EXPECT_TRUE(grown);
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"), kPrevious);
  EXPECT_EQ(Tree(folder_.path()), (std::set<std::string>{"big", "out.MAF"}));
}

// A write that fails (here: the file-size limit, as a full disk would) is
// reported, and leaves neither a partial archive nor a temporary file.
TEST_F(WriterTest, FailedWriteIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file-size limit (RLIMIT_FSIZE) to fail a write "
                  "as a full disk does";
#else
  const auto big = Source("big", std::string(256 * 1024, 'b'));
  WriteBytes(folder_ / "out.MAF", kPrevious);
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  std::string message;
  {
    ScopedLimit limit(RLIMIT_FSIZE, 64 * 1024);
    ASSERT_TRUE(limit.ok());
    try {
      WriteArchive(folder_ / "out.MAF", {big});
    } catch (const WriteError& e) {
      message = e.what();
    }
  }
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(message, "Cannot write file " + Quoted(folder_ / "out.MAF") + ". File too large");
  EXPECT_EQ(ReadBytes(folder_ / "out.MAF"), kPrevious);
  EXPECT_EQ(Tree(folder_.path()), (std::set<std::string>{"big", "out.MAF"}));
#endif
}

// What happens to the second of three sources while the pack runs. The
// progress report comes before each member's data is copied.
struct ChangeCase {
  const char* label;
  std::function<void(const std::filesystem::path&)> change;
  bool removed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

const ChangeCase kChanges[] = {
    {"Grows", [](const auto& p) { WriteBytes(p, "second source, now longer"); }, false},
    {"Shrinks", [](const auto& p) { WriteBytes(p, "2"); }, false},
    {"Empties", [](const auto& p) { WriteBytes(p, ""); }, false},
    {"IsRemoved", [](const auto& p) { std::filesystem::remove(p); }, true},
};

class WriterChangeTest : public WriterTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(WriterChangeTest, SourceChangedBetweenThePasses) {
  const auto first = Source("first", "first source");
  const auto second = Source("second", "second source");
  const auto third = Source("third", "third source");
  const auto archive = folder_ / "out.MAF";
  WriteBytes(archive, kPrevious);
  // Changing the second source when the first is about to be copied, or
  // when it is about to be copied itself, must be caught either way.
  for (const std::filesystem::path& when : {first, second}) {
    WriteBytes(second, "second source");
    bool changed = false;
    const auto progress = [&](std::uint64_t, std::uint64_t, std::string_view current) {
      if (!changed && current == when.string()) {
        GetParam().change(second);
        changed = true;
      }
      return true;
    };
    try {
      WriteArchive(archive, {first, second, third}, progress);
      ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
      EXPECT_TRUE(GetParam().removed);
      EXPECT_STREQ(e.what(), "The specified file was not found");
      EXPECT_EQ(e.path(), second);
    } catch (const PackError& e) {
      EXPECT_FALSE(GetParam().removed);
      EXPECT_EQ(e.what(), "File " + Quoted(second) + " changed its size while it was being packed");
      EXPECT_EQ(e.path(), second);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(ReadBytes(archive), kPrevious);
    std::set<std::string> expected = {"first", "third", "out.MAF"};
    if (!GetParam().removed) expected.insert("second");
    EXPECT_EQ(Tree(folder_.path()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WriterTest, CancelLeavesNoArchive) {
  const auto a = Source("a", "aaa");
  const auto b = Source("b", "bbb");
  // Stop at the first report, before the second member, and at the final
  // report when every byte is copied.
  for (int stop_at : {1, 2, 3}) {
    for (bool existing : {false, true}) {
      const auto archive = folder_ / "out.MAF";
      if (existing) WriteBytes(archive, kPrevious);
      int calls = 0;
      EXPECT_THROW(WriteArchive(archive, {a, b},
                                [&](std::uint64_t, std::uint64_t, std::string_view) {
                                  return ++calls < stop_at;
                                }),
                   Cancelled);
      EXPECT_EQ(calls, stop_at);
      std::set<std::string> expected = {"a", "b"};
      if (existing) {
        expected.insert("out.MAF");
        EXPECT_EQ(ReadBytes(archive), kPrevious);
      }
      EXPECT_EQ(Tree(folder_.path()), expected) << "stop at " << stop_at;
      std::filesystem::remove(archive);
    }
  }
}

}  // namespace
}  // namespace maf
