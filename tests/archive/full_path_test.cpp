// Extraction with full paths: the stored folders recreated below the
// destination, never through a link and never over a file; and member data
// handed to a sink, for `maf cat`.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/reader.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Member;
using test::ReadBytes;
using test::TempFolder;
using test::Tree;
using test::WriteBytes;

// Content of a file outside the destination. Extracting through a link would change it or add
// files beside it.
constexpr char kSentinel[] = "sentinel: must never change";

// What is in the destination before extraction, by path below it.
enum class Existing { kFile, kFolder, kLinkToOutsideFolder, kLinkToMissing, kLinkToSentinel };

// One parameter of the full-path test: stored names go into the archive unchanged, and expected
// lists each member's landing path in the same order.
struct FullPathCase {
  const char* label;
  std::vector<std::string> stored;    // windows-1251 bytes
  std::vector<std::string> expected;  // where each lands, below the destination
  // Entries are created in order, so a folder must be listed before anything inside it.
  std::vector<std::pair<std::string, Existing>> existing = {};
  // Where Windows differs: a backslash and a colon are no characters of a
  // name there.
  std::vector<std::string> expected_on_windows = {};
};

// Makes gtest print a case by its label rather than by its bytes.
void PrintTo(const FullPathCase& c, std::ostream* os) { *os << c.label; }

// A second member at a taken path gets " (2)" before its extension, and numbering goes on to "
// (3)" when " (2)" is also taken. Parent segments never climb above the destination.
// UnsafeSegments expects reserved names prefixed with "_", other bad characters replaced by "_",
// and a trailing dot dropped.
const FullPathCase kCases[] = {
    {"Folders", {"C:\\docs\\2023\\a.txt"}, {"docs/2023/a.txt"}},
    {"NoFolder", {"a.txt"}, {"a.txt"}},
    // Members whose paths share folders land in the same folders; drive
    // letters are dropped, so the same folder on two drives is one.
    {"SharedFolders",
     {"C:\\docs\\a.txt", "C:\\docs\\sub\\b.txt", "C:\\other\\c.txt", "D:\\docs\\d.txt",
      "C:\\docs\\e.txt"},
     {"docs/a.txt", "docs/sub/b.txt", "other/c.txt", "docs/d.txt", "docs/e.txt"}},
    {"SameNameNumbered", {"C:\\docs\\a.txt", "D:\\docs\\a.txt"}, {"docs/a.txt", "docs/a (2).txt"}},
    {"DriveRelative", {"C:docs\\a.txt"}, {"docs/a.txt"}},
    {"Unc", {"\\\\server\\share\\docs\\a.txt"}, {"docs/a.txt"}},
    {"DevicePrefix", {"\\\\?\\C:\\docs\\a.txt"}, {"docs/a.txt"}},
    {"DeviceUnc", {"\\\\?\\UNC\\server\\share\\docs\\a.txt"}, {"docs/a.txt"}},
    {"LeadingSeparators", {"\\\\\\docs\\a.txt", "/docs/b.txt"}, {"docs/a.txt", "docs/b.txt"}},
    {"DotDot",
     {"..\\..\\a.txt", "C:\\docs\\..\\..\\..\\b.txt", "../../../../tmp/c.txt"},
     {"a.txt", "docs/b.txt", "tmp/c.txt"}},
    {"Dots", {"C:\\.\\docs\\.\\a.txt"}, {"docs/a.txt"}},
    {"PosixPath", {"/home/u/12:30\\x.txt"}, {"home/u/12:30\\x.txt"}, {}, {"home/u/12_30_x.txt"}},
    {"UnsafeSegments", {"C:\\CON\\bad\x01name.\\a?.txt"}, {"_CON/bad_name/a_.txt"}},
    {"Cyrillic", {"D:\\\xD4\xEE\xF2\xEE\\2023\\\xCB\xE5\xF2\xEE.jpg"}, {"Фото/2023/Лето.jpg"}},
    // A member's file name taken by a folder of another member, and the
    // reverse.
    {"FileThenFolder", {"C:\\x", "C:\\x\\y.txt"}, {"x", "x (2)/y.txt"}},
    {"FolderThenFile", {"C:\\x\\y.txt", "C:\\x"}, {"x/y.txt", "x (2)"}},
    // What is in the destination already: folders are entered, files never
    // overwritten, links never followed.
    {"ExistingFolderEntered",
     {"C:\\docs\\a.txt"},
     {"docs/a (2).txt"},
     {{"docs", Existing::kFolder}, {"docs/a.txt", Existing::kFile}}},
    {"ExistingFileInTheWay",
     {"C:\\docs\\a.txt", "C:\\docs\\b.txt", "C:\\docs\\sub\\c.txt"},
     {"docs (2)/a.txt", "docs (2)/b.txt", "docs (2)/sub/c.txt"},
     {{"docs", Existing::kFile}}},
    {"LinkToAFolderOutside",
     {"C:\\docs\\a.txt", "C:\\docs\\b.txt"},
     {"docs (2)/a.txt", "docs (2)/b.txt"},
     {{"docs", Existing::kLinkToOutsideFolder}}},
    {"LinkDeeperDown",
     {"C:\\docs\\sub\\a.txt"},
     {"docs/sub (2)/a.txt"},
     {{"docs", Existing::kFolder}, {"docs/sub", Existing::kLinkToOutsideFolder}}},
    {"DanglingLink",
     {"C:\\ghost\\a.txt"},
     {"ghost (2)/a.txt"},
     {{"ghost", Existing::kLinkToMissing}}},
    {"LinkAsFileName",
     {"C:\\docs\\link.txt"},
     {"docs/link (2).txt"},
     {{"docs", Existing::kFolder}, {"docs/link.txt", Existing::kLinkToSentinel}}},
    {"NumberedFolderTakenToo",
     {"C:\\docs\\a.txt"},
     {"docs (3)/a.txt"},
     {{"docs", Existing::kFile}, {"docs (2)", Existing::kLinkToOutsideFolder}}},
};

// Root holds an outside folder with the sentinel file and an empty destination, so links can point
// out of the destination at a known file.
class FullPathTest : public ::testing::TestWithParam<FullPathCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(outside_);
    std::filesystem::create_directory(dest_);
    WriteBytes(outside_ / "sentinel.txt", kSentinel);
  }

  TempFolder root_;
  // These members depend on root_, which is declared first and so is initialized first.
  const std::filesystem::path outside_ = root_ / "outside";
  const std::filesystem::path dest_ = root_ / "dest";
};

TEST_P(FullPathTest, RecreatesFoldersInsideTheDestination) {
  const FullPathCase& c = GetParam();
#ifdef _WIN32
  const std::vector<std::string>& expected_paths =
      c.expected_on_windows.empty() ? c.expected : c.expected_on_windows;
#else
  const std::vector<std::string>& expected_paths = c.expected;
#endif
  // Catches a table row whose stored and expected lists differ in length before the loops below
  // index past the end.
  ASSERT_EQ(c.stored.size(), expected_paths.size());
  std::map<std::string, std::string> kept;
  for (const auto& [name, kind] : c.existing) {
    // Only link kinds need symbolic links. A non-empty reason from NoSymbolicLinks skips the case
    // rather than failing it.
    if (kind != Existing::kFile && kind != Existing::kFolder) {
      if (const std::string why = test::NoSymbolicLinks(root_.path()); !why.empty()) {
        GTEST_SKIP() << why;
      }
    }
    const std::filesystem::path path = dest_ / name;
    // Relative links reach the outside folder from wherever they are.
    const std::filesystem::path up = std::filesystem::relative(root_.path(), path.parent_path());
    switch (kind) {
      case Existing::kFile:
        WriteBytes(path, "existing " + name);
        // Files recorded here must still hold the same bytes after extraction.
        kept[name] = "existing " + name;
        break;
      case Existing::kFolder:
        std::filesystem::create_directory(path);
        break;
      case Existing::kLinkToOutsideFolder:
        std::filesystem::create_directory_symlink(up / "outside", path);
        break;
      case Existing::kLinkToMissing:
        std::filesystem::create_directory_symlink(up / "outside" / "missing", path);
        break;
      case Existing::kLinkToSentinel:
        std::filesystem::create_symlink(up / "outside" / "sentinel.txt", path);
        break;
    }
  }
  std::vector<Member> members;
  for (std::size_t i = 0; i < c.stored.size(); ++i) {
    // The data name the member and the case, so a file that lands in the wrong place reads wrong.
    members.push_back({c.stored[i], "member " + std::to_string(i) + " of " + c.label});
  }
  WriteBytes(root_ / "test.MAF", BuildArchive(members));
  // Snapshot taken before extraction. Each path the extraction should create is added below, and
  // the final tree must match exactly.
  std::set<std::string> tree = Tree(root_.path());
  std::vector<std::size_t> all(members.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  ExtractOptions options;
  options.full_paths = true;
  std::vector<std::filesystem::path> written;
  options.written = [&](const std::filesystem::path& path) { written.push_back(path); };

  // The return value counts the members extracted; all must be.
  EXPECT_EQ(ExtractMembers(root_ / "test.MAF", all, dest_, options), expected_paths.size());

  ASSERT_EQ(written.size(), expected_paths.size());
  for (std::size_t i = 0; i < expected_paths.size(); ++i) {
    const std::filesystem::path expected = dest_ / std::filesystem::u8path(expected_paths[i]);
    // The written callback reports paths in member order.
    EXPECT_EQ(written[i], expected);
    // symlink_status does not follow a link, so the final name must be a real file, not a link to
    // one.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(expected)))
        << expected_paths[i];
    EXPECT_EQ(ReadBytes(expected), members[i].data);
    // Every folder on the way is a real one, inside the destination.
    for (std::filesystem::path p = expected.parent_path(); p != dest_; p = p.parent_path()) {
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(p))) << p;
      tree.insert(test::Relative(p.lexically_relative(root_.path())));
    }
    tree.insert(test::Relative(expected.lexically_relative(root_.path())));
  }
  // Any extra entry shows a write through a link or beside the destination, and any missing one
  // shows a removal.
  EXPECT_EQ(Tree(root_.path()), tree) << "something unexpected was created or removed";
  EXPECT_EQ(ReadBytes(outside_ / "sentinel.txt"), kSentinel);
  // Only the sentinel in the outside folder: nothing was created there through a link.
  EXPECT_EQ(test::Listing(outside_), std::set<std::string>{"sentinel.txt"});
  for (const auto& [name, bytes] : kept) EXPECT_EQ(ReadBytes(dest_ / name), bytes) << name;
}

// Names each instance after its label.
INSTANTIATE_TEST_SUITE_P(Paths, FullPathTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

class ExtractOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dest_); }

  TempFolder root_;
  const std::filesystem::path dest_ = root_ / "dest";
  const std::filesystem::path archive_ = root_ / "test.MAF";
};

TEST_F(ExtractOptionsTest, NamesAreReadInTheCodePageGiven) {
  // Greek names in windows-1253; read as windows-1251 they would be other
  // letters.
  WriteBytes(archive_, BuildArchive({{"C:\\\xD6\xF9\xF4\xEF\\\xE1.txt", "greek"}}));
  ExtractOptions options;
  // The code page governs names both with full paths and without. Without them, only the file name
  // lands directly in the destination.
  options.code_page = CodePage(1253);
  options.full_paths = true;
  ExtractMembers(archive_, {0}, dest_, options);
  EXPECT_EQ(ReadBytes(dest_ / u8"Φωτο" / u8"α.txt"), "greek");
  options.full_paths = false;
  // The first extraction went into a subfolder, so the second lands at a free name and needs no
  // numbering.
  ExtractMembers(archive_, {0}, dest_, options);
  EXPECT_EQ(ReadBytes(dest_ / u8"α.txt"), "greek");
}

// Leading folders left out: the members land below the folders they share;
// what remains is made safe, kept inside the destination and never written
// over what is there, as without it.
TEST_F(ExtractOptionsTest, DroppedFoldersAreNotCreated) {
  struct Case {
    const char* label;
    std::size_t dropped;
    std::vector<std::string> stored;
    std::vector<std::string> expected;  // where each lands, below the destination
    std::vector<std::string> existing_files = {};
  };
  // A member with fewer folders than the count dropped keeps at least its file name. Parent
  // segments are removed before dropping, and a UNC server and share count as no folders. Existing
  // files still push members to numbered names.
  const Case cases[] = {
      {"shared folders",
       3,
       {"C:\\home\\user\\data\\a.txt", "C:\\home\\user\\data\\sub\\b.txt"},
       {"a.txt", "sub/b.txt"}},
      {"none", 0, {"C:\\home\\a.txt"}, {"home/a.txt"}},
      {"more than a member has",
       2,
       {"C:\\x\\a.txt", "C:\\x\\y\\z\\b.txt", "c.txt"},
       {"a.txt", "z/b.txt", "c.txt"}},
      {"parent segments are gone before",
       1,
       {"..\\..\\top\\..\\evil.txt", "\\\\server\\share\\top\\in\\f.txt"},
       {"evil.txt", "in/f.txt"}},
      {"nothing written over",
       1,
       {"C:\\d\\a.txt", "C:\\d\\sub\\b.txt"},
       {"a (2).txt", "sub (2)/b.txt"},
       {"a.txt", "sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty destination.
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    for (const std::string& name : c.existing_files) WriteBytes(dest_ / name, kSentinel);
    std::vector<Member> members;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      members.push_back({c.stored[i], "member " + std::to_string(i)});
      all.push_back(i);
    }
    WriteBytes(archive_, BuildArchive(members));
    ExtractOptions options;
    options.full_paths = true;
    options.dropped_folders = c.dropped;
    std::vector<std::filesystem::path> written;
    options.written = [&](const std::filesystem::path& path) { written.push_back(path); };
    EXPECT_EQ(ExtractMembers(archive_, all, dest_, options), c.stored.size());
    ASSERT_EQ(written.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(written[i], dest_ / c.expected[i]);
      EXPECT_EQ(ReadBytes(dest_ / c.expected[i]), members[i].data) << c.expected[i];
    }
    for (const std::string& name : c.existing_files) EXPECT_EQ(ReadBytes(dest_ / name), kSentinel);
    // Nothing beside the destination.
    for (const std::string& path : Tree(root_.path())) {
      EXPECT_TRUE(path == "test.MAF" || path == "dest" || path.starts_with("dest/")) << path;
    }
  }
}

// The 3 MiB member is large enough for progress to be called more than once while it is copied.
TEST_F(ExtractOptionsTest, CancelKeepsOnlyCompleteFiles) {
  const std::string big(3 << 20, 'b');
  WriteBytes(archive_, BuildArchive({{"C:\\one\\a.txt", "alpha"},
                                     {"C:\\two\\b.bin", big},
                                     {"C:\\three\\c.txt", "gamma"}}));
  ExtractOptions options;
  options.full_paths = true;
  int calls = 0;
  options.progress = [&](std::uint64_t, std::uint64_t, std::string_view name) {
    // For b.bin the first call gives calls = 1 and continues; the second gives 2 and stops
    // mid-copy. Other names always continue, so a.txt completes and c.txt never starts.
    return name != "b.bin" || ++calls < 2;
  };
  EXPECT_THROW(ExtractMembers(archive_, {0, 1, 2}, dest_, options), Cancelled);
  // Nothing of the member in hand, nor the folder made for it.
  EXPECT_EQ(Tree(dest_), (std::set<std::string>{"one", "one/a.txt"}));
}

// An extraction that fails while writing (here the file-size limit stands
// in for a full disk) removes the folders it made and left empty, deepest
// first, and keeps the folders that hold files or were there before.
TEST_F(ExtractOptionsTest, FailureRemovesTheEmptyFoldersItMade) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit (RLIMIT_FSIZE) to stand in for a full disk";
#else
  struct Case {
    const char* label;
    std::vector<std::string> existing;  // folders in the destination before
    std::vector<Member> members;        // the last one fails
    std::set<std::string> left;
  };
  // 256 KiB is more than the 64 KiB file-size limit set below, so writing this member fails.
  const std::string big(256 * 1024, 'b');
  const Case cases[] = {
      {"OnlyTheFailedMember", {}, {{"/home/user/data/deep/big.bin", big}}, {}},
      {"FoldersThatWereThere",
       {"home/user/data"},
       {{"/home/user/data/deep/big.bin", big}},
       {"home", "home/user", "home/user/data"}},
      {"FoldersOfMembersWritten",
       {},
       {{"/home/user/docs/a.txt", "alpha"}, {"/home/user/data/deep/big.bin", big}},
       {"home", "home/user", "home/user/docs", "home/user/docs/a.txt"}},
  };
  // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
  // ending the process. The previous handler is restored after all cases.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dest_);
    std::filesystem::create_directory(dest_);
    for (const std::string& folder : c.existing)
      std::filesystem::create_directories(dest_ / folder);
    // The archive is written before the limit is set, because it is larger than 64 KiB.
    WriteBytes(archive_, BuildArchive(c.members));
    std::vector<std::size_t> all(c.members.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    ExtractOptions options;
    options.full_paths = true;
    {
      // The limit holds only inside this block, so reading the tree afterwards is not affected.
      test::ScopedLimit limit(RLIMIT_FSIZE, 64 * 1024);
      ASSERT_TRUE(limit.ok());
      EXPECT_THROW(ExtractMembers(archive_, all, dest_, options), WriteError);
    }
    // Folders made for the failed member and left empty are gone. Folders that hold written files,
    // or that were there before, remain.
    EXPECT_EQ(Tree(dest_), c.left);
  }
  std::signal(SIGXFSZ, previous_handler);
#endif
}

// Pieces are at most 1 MiB, and their count is the size divided by 1 MiB, rounded up. 2500000
// bytes give 3 pieces, 5 bytes give 1, and the empty member gives none.
TEST(ReadMemberDataTest, HandsOverTheDataInPieces) {
  const std::string big(2500000, 'x');
  const std::string bytes =
      BuildArchive({{"a", "alpha"}, {"empty", ""}, {"big", big}, {"b", "beta"}});
  MemorySource source(bytes);
  const std::vector<TFileNfo> entries = ReadDirectory(source, "test.MAF");
  const std::string expected[] = {"alpha", "", big, "beta"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string out;
    std::size_t pieces = 0;
    ReadMemberData(source, entries[i], "test.MAF", [&](std::string_view piece) {
      EXPECT_LE(piece.size(), std::size_t{1} << 20);
      out += piece;
      ++pieces;
    });
    EXPECT_EQ(out, expected[i]);
    EXPECT_EQ(pieces, (expected[i].size() + (1 << 20) - 1) >> 20);
  }

  // Progress hears of every piece and may stop the copy between two.
  std::vector<std::uint64_t> done;
  std::string out;
  // Progress is called before each piece with the bytes done so far. It returns false once 1 MiB
  // is done, so only the first piece reaches the sink.
  EXPECT_THROW(ReadMemberData(
                   source, entries[2], "test.MAF", [&](std::string_view piece) { out += piece; },
                   [&](std::uint64_t d, std::uint64_t total, std::string_view name) {
                     EXPECT_EQ(total, big.size());
                     EXPECT_EQ(name, "big");
                     done.push_back(d);
                     return d < (std::uint64_t{1} << 20);
                   }),
               Cancelled);
  EXPECT_EQ(done, (std::vector<std::uint64_t>{0, 1 << 20}));
  EXPECT_EQ(out.size(), std::size_t{1} << 20);
}

// Cutting one byte makes member "b" run past the end, so the error must come before the sink sees
// any data.
TEST(ReadMemberDataTest, DamagedMembersAreRefusedBeforeAnyByte) {
  std::string bytes = BuildArchive({{"C:\\a.txt", "alpha"}, {"C:\\b.txt", "beta"}});
  bytes.pop_back();
  MemorySource source(bytes);
  const std::vector<TFileNfo> entries = ReadDirectory(source, "test.MAF");
  std::string out;
  try {
    ReadMemberData(source, entries[1], "test.MAF", [&](std::string_view p) { out += p; });
    FAIL() << "no error";
  } catch (const DamagedArchiveError& e) {
    const std::string message = e.what();
    // Names in messages are escaped: a backslash is written twice.
    EXPECT_NE(message.find("\"C:\\\\b.txt\""), std::string::npos) << message;
    EXPECT_NE(message.find("lies beyond the end of the file"), std::string::npos) << message;
  }
  // The sink was never called.
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace maf
