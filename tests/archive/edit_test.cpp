// Edits in place: members added, removed, renamed and given new data. Every result is
// compared with an archive built byte by byte without the library, and
// every failure and cancel with the old archive's bytes.
#include "maf/edit.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "maf/errors.h"
#include "test_support.h"

namespace maf {
namespace {

using test::BuildArchive;
using test::Le32;
using test::Member;
using test::ReadBytes;
using test::Tree;
using test::WriteBytes;

class EditTest : public test::FolderTest {
 protected:
  void SetUp() override { WriteBytes(archive_, BuildArchive(members_)); }

  // Runs `edit`, which must fail with `T`; the folder must be as it was.
  template <typename T>
  std::string ExpectFailure(const std::function<void()>& edit) {
    const std::string before = ReadBytes(archive_);
    const std::set<std::string> tree = Tree(folder_.path());
    std::string message;
    try {
      edit();
      ADD_FAILURE() << "no error";
    } catch (const T& e) {
      message = e.what();
    }
    EXPECT_EQ(ReadBytes(archive_), before);
    EXPECT_EQ(Tree(folder_.path()), tree);
    return message;
  }

  const std::vector<Member> members_ = {{"C:\\a.txt", "alpha"},
                                        {"D:\\\xD4\xEE\xF2\xEE\\empty", ""},
                                        {"C:\\b.bin", std::string(70000, 'b')},
                                        {"/home/u/c", "gamma"},
                                        {"C:\\a.txt", "alpha again"}};
  const std::filesystem::path archive_ = folder_ / "test.MAF";
};

std::vector<Member> Without(std::vector<Member> members, std::vector<std::size_t> removed) {
  std::sort(removed.rbegin(), removed.rend());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  for (const std::size_t i : removed) members.erase(members.begin() + static_cast<long>(i));
  return members;
}

TEST_F(EditTest, DeleteKeepsTheOthersInOrder) {
  const std::vector<std::vector<std::size_t>> cases = {
      {0}, {2}, {4}, {1, 3}, {4, 0}, {2, 2}, {0, 1, 2, 3, 4}, {}};
  for (const std::vector<std::size_t>& removed : cases) {
    SCOPED_TRACE(testing::PrintToString(removed));
    WriteBytes(archive_, BuildArchive(members_));
    DeleteFromArchive(archive_, removed);
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(Without(members_, removed)));
    EXPECT_EQ(test::Listing(folder_.path()), std::set<std::string>{"test.MAF"});
  }
}

TEST_F(EditTest, AddAppendsFilesAfterTheMembers) {
  const auto x = Source("x.txt", "new member");
  const auto empty = Source("empty.txt", "");
  const auto big = Source("big.bin", std::string(3 << 20, 'z'));
  AddToArchive(archive_, {x, empty, big, x});
  std::vector<Member> expected = members_;
  expected.push_back({x.string(), "new member"});
  expected.push_back({empty.string(), ""});
  expected.push_back({big.string(), std::string(3 << 20, 'z')});
  expected.push_back({x.string(), "new member"});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));

  // Nothing to add still rewrites the archive as the writer writes it.
  WriteBytes(archive_, BuildArchive(members_));
  AddToArchive(archive_, {});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(members_));

  // To an empty archive; and the archive added to itself holds its old
  // content.
  WriteBytes(archive_, std::string(4, '\0'));
  AddToArchive(archive_, {x, archive_});
  EXPECT_EQ(ReadBytes(archive_),
            BuildArchive({{x.string(), "new member"}, {archive_.string(), std::string(4, '\0')}}));
}

TEST_F(EditTest, AddStoresNamesInTheCodePageGiven) {
  const auto greek = Source("Φωτο.txt", "greek");
  WriteOptions options;
  options.code_page = CodePage(1253);
  AddToArchive(archive_, {greek}, options);
  std::vector<Member> expected = members_;
  expected.push_back({(folder_ / "").string() + "\xD6\xF9\xF4\xEF.txt", "greek"});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
}

TEST_F(EditTest, RenameChangesOneStoredName) {
  struct Case {
    std::size_t index;
    std::u16string name;
    unsigned code_page;
    std::string stored;
  };
  const Case cases[] = {
      {0, u"C:\\renamed.txt", 1251, "C:\\renamed.txt"},
      {4, u"D:\\Отчёт.txt", 1251, "D:\\\xCE\xF2\xF7\xB8\xF2.txt"},
      {2, u"C:\\Αθήνα.bin", 1253, "C:\\\xC1\xE8\xDE\xED\xE1.bin"},
      {3, u"C:\\日本.txt", 932, "C:\\\x93\xFA\x96{.txt"},
      {1, u"", 1251, ""},
      {0, std::u16string(255, u'ж'), 1251, std::string(255, '\xE6')},
      {0, std::u16string(127, u'漢'), 932,
       [] {
         std::string s;
         for (int i = 0; i < 127; ++i) s += "\x8A\xBF";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    WriteBytes(archive_, BuildArchive(members_));
    WriteOptions options;
    options.code_page = CodePage(c.code_page);
    RenameMember(archive_, c.index, c.name, options);
    std::vector<Member> expected = members_;
    expected[c.index].name = c.stored;
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
  }
}

TEST_F(EditTest, NamesThatCannotBeStoredAreRefused) {
  WriteOptions cp1252;
  cp1252.code_page = CodePage(1252);
  WriteOptions cp932;
  cp932.code_page = CodePage(932);
  struct Case {
    std::u16string name;
    const WriteOptions* options;
    std::string message;
  };
  const Case cases[] = {
      {std::u16string(256, u'x'), &cp1252,
       "Name \"" + std::string(256, 'x') + "\" is longer than 255 bytes in windows-1252"},
      {std::u16string(128, u'漢'), &cp932,
       "Name \"" +
           [] {
             std::string s;
             for (int i = 0; i < 128; ++i) s += "漢";
             return s;
           }() +
           "\" is longer than 255 bytes in cp932"},
      {u"Привет.txt", &cp1252, "Name \"Привет.txt\" has characters that windows-1252 cannot hold"},
      {u"café.txt", &cp932, "Name \"café.txt\" has characters that cp932 cannot hold"},
      {u"a\U0001F600", &cp1252,
       "Name \"a\U0001F600\" has characters that windows-1252 cannot hold"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpectFailure<PackError>([&] { RenameMember(archive_, 0, c.name, *c.options); }),
              c.message);
  }
}

TEST_F(EditTest, ReplaceGivesOneMemberNewDataInItsPlace) {
  struct Case {
    const char* label;
    std::size_t index;
    std::string data;
  };
  const Case cases[] = {
      {"first, longer", 0, "alpha, edited and longer"},
      {"middle, empty before", 1, "now something"},
      {"middle, large", 2, std::string(3 << 20, 'n')},
      {"middle, emptied", 3, ""},
      {"last, shorter", 4, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(archive_, BuildArchive(members_));
    const auto source = Source("edited", c.data);
    ReplaceMember(archive_, c.index, source);
    std::vector<Member> expected = members_;
    expected[c.index].data = c.data;
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
    EXPECT_EQ(test::Listing(folder_.path()), (std::set<std::string>{"test.MAF", "edited"}));
  }
  // The archive's own file as the source: the member holds the old archive.
  const std::string old_bytes = BuildArchive(members_);
  WriteBytes(archive_, old_bytes);
  ReplaceMember(archive_, 3, archive_);
  std::vector<Member> expected = members_;
  expected[3].data = old_bytes;
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
}

TEST_F(EditTest, ReplaceRefusesSourcesThatCannotBePacked) {
  std::filesystem::create_directory(folder_ / "sub");
  const auto x = Source("x.txt", "x");
  EXPECT_EQ(ExpectFailure<ArchiveError>([&] { ReplaceMember(archive_, 5, x); }),
            "Archive \"" + archive_.string() + "\" has no member #6");
  EXPECT_EQ(ExpectFailure<SourceError>([&] { ReplaceMember(archive_, 2, folder_ / "missing"); }),
            "The specified file was not found");
  EXPECT_EQ(ExpectFailure<PackError>([&] { ReplaceMember(archive_, 2, folder_ / "sub"); }),
            "\"" + (folder_ / "sub").string() + "\" is a folder; only files can be packed");
  // Sparse files: one of 2 GiB, one that fits the format alone but not
  // behind the directory.
  const auto huge = folder_ / "huge.bin";
  WriteBytes(huge, "");
  std::filesystem::resize_file(huge, std::uint64_t{1} << 31);
  EXPECT_EQ(ExpectFailure<PackError>([&] { ReplaceMember(archive_, 0, huge); }),
            "File \"" + huge.string() + "\" is too large for a MAF archive (2 GiB or more)");
  std::filesystem::resize_file(huge, (std::uint64_t{1} << 31) - 1000);
  EXPECT_EQ(ExpectFailure<PackError>([&] { ReplaceMember(archive_, 4, huge); }),
            "The archive would grow beyond 2 GiB at file \"" + huge.string() + "\"");
}

// A source that another program writes to while it is being copied is an
// error, small or large, and the archive stays as it was.
TEST_F(EditTest, ReplaceRefusesASourceThatChangesWhileCopied) {
  for (const std::size_t size : {std::size_t{10}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    const auto source = Source("edited", std::string(size, 'e'));
    WriteOptions options;
    options.progress = [&](std::uint64_t, std::uint64_t, std::string_view current) {
      if (current == source.string()) std::ofstream(source, std::ios::app) << "more";
      return true;
    };
    EXPECT_EQ(ExpectFailure<PackError>([&] { ReplaceMember(archive_, 2, source, options); }),
              "File \"" + source.string() + "\" changed its size while it was being packed");
  }
}

TEST_F(EditTest, KeptNamesAreCopiedByteForByte) {
  // Bytes beyond each name's length and in the reserved words are not part
  // of the member: the new archive has zeros there, as the writer writes.
  // Gaps between members and bytes after the last are dropped.
  const std::vector<Member> members = {{"a", "alpha"}, {"\x01\xFF\x98 \\/:", "weird"}};
  std::string bytes = Le32(2);
  std::string first = test::Record("a", 5, 4 + 560);
  first[10] = 'J';
  first[270] = 'J';
  std::string second = test::Record("\x01\xFF\x98 \\/:", 5, 4 + 560 + 5 + 3);
  bytes += first + second + "alpha" + "gap" + "weird" + "trailing";
  WriteBytes(archive_, bytes);
  DeleteFromArchive(archive_, {});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(members));
}

TEST_F(EditTest, DamagedMembersCanOnlyBeDeleted) {
  std::string bytes = BuildArchive(members_);
  // Member 3 ("/home/u/c") now claims data beyond the end of the file.
  bytes.replace(4 + 3 * 280 + 256, 4, Le32(1000000));
  bytes.replace(4 + 4 * 280 + 260, 4, Le32(0));
  WriteBytes(archive_, bytes);
  const std::string damaged =
      "Archive \"" + archive_.string() + "\" is damaged: member 4 \"/home/u/c\": its data";
  const auto source = Source("x.txt", "x");
  for (const std::function<void()>& edit : std::vector<std::function<void()>>{
           [&] { AddToArchive(archive_, {source}); },
           [&] { DeleteFromArchive(archive_, {0}); },
           [&] { RenameMember(archive_, 0, u"b"); },
           [&] { ReplaceMember(archive_, 0, source); },
       }) {
    const std::string message = ExpectFailure<DamagedArchiveError>(edit);
    EXPECT_TRUE(message.starts_with(damaged)) << message;
    EXPECT_NE(message.find("lies beyond the end of the file"), std::string::npos) << message;
  }
  // The last member's offset of 0 puts its data inside the directory: it
  // still lies inside the file and is copied as it reads.
  DeleteFromArchive(archive_, {3});
  std::vector<Member> expected = Without(members_, {3});
  expected[3].data = bytes.substr(0, expected[3].data.size());
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));

  // The damaged member's old data is not needed to give it new data.
  WriteBytes(archive_, bytes);
  ReplaceMember(archive_, 3, source);
  std::vector<Member> replaced = members_;
  replaced[3].data = "x";
  replaced[4].data = bytes.substr(0, replaced[4].data.size());
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(replaced));
}

TEST_F(EditTest, RefusesWhatPackingRefuses) {
  std::filesystem::create_directory(folder_ / "sub");
  const std::string no_sixth = "Archive \"" + archive_.string() + "\" has no member #6";
  EXPECT_EQ(ExpectFailure<ArchiveError>([&] { DeleteFromArchive(archive_, {1, 5}); }), no_sixth);
  EXPECT_EQ(ExpectFailure<ArchiveError>([&] { RenameMember(archive_, 5, u"x"); }), no_sixth);
  EXPECT_EQ(ExpectFailure<SourceError>([&] { AddToArchive(archive_, {folder_ / "missing"}); }),
            "The specified file was not found");
  EXPECT_EQ(ExpectFailure<PackError>([&] { AddToArchive(archive_, {folder_ / "sub"}); }),
            "\"" + (folder_ / "sub").string() + "\" is a folder; only files can be packed");
  const auto missing = folder_ / "none.MAF";
  EXPECT_EQ(ExpectFailure<OpenError>([&] { DeleteFromArchive(missing, {0}); }),
            "Cannot open file \"" + missing.string() + "\". " + test::NoSuchFileText());
  WriteBytes(archive_, std::string("\x05\0\0\0", 4));
  EXPECT_EQ(ExpectFailure<DamagedArchiveError>([&] { AddToArchive(archive_, {}); }),
            "Archive \"" + archive_.string() +
                "\" is damaged: its directory of 5 members needs 1404 bytes, but the file has 4");
}

TEST_F(EditTest, KeptMembersBeyond2GiBAreRefused) {
  // One member whose data ends one byte short of 2 GiB: a sparse file.
  const std::uint32_t size = (std::uint32_t{1} << 31) - 1 - 284;
  WriteBytes(archive_, Le32(1) + test::Record("big", size, 284));
  std::filesystem::resize_file(archive_, (std::uint64_t{1} << 31) - 1);
  const auto empty = Source("empty", "");
  const std::set<std::string> tree = Tree(folder_.path());
  // Adding even an empty file moves the data 280 bytes further.
  try {
    AddToArchive(archive_, {empty});
    ADD_FAILURE() << "no error";
  } catch (const PackError& e) {
    EXPECT_STREQ(e.what(), "The archive would grow beyond 2 GiB at member \"big\"");
  }
  EXPECT_EQ(Tree(folder_.path()), tree);
  EXPECT_EQ(std::filesystem::file_size(archive_), (std::uint64_t{1} << 31) - 1);
}

TEST_F(EditTest, CancelAtAnyPointLeavesTheOldArchive) {
  // Larger than one step of progress.
  const auto big = Source("big.bin", std::string(33 << 20, 'q'));
  const std::string old_bytes = ReadBytes(archive_);
  const std::set<std::string> tree = Tree(folder_.path());
  const std::vector<std::function<void(const WriteOptions&)>> edits = {
      [&](const WriteOptions& o) { AddToArchive(archive_, {big}, o); },
      [&](const WriteOptions& o) { DeleteFromArchive(archive_, {1}, o); },
      [&](const WriteOptions& o) { RenameMember(archive_, 2, u"C:\\c.bin", o); },
      [&](const WriteOptions& o) { ReplaceMember(archive_, 1, big, o); },
  };
  for (std::size_t e = 0; e < edits.size(); ++e) {
    // First count the calls, checking what they report.
    int calls = 0;
    std::uint64_t last_done = 0;
    WriteOptions counting;
    counting.progress = [&](std::uint64_t done, std::uint64_t total, std::string_view) {
      EXPECT_LE(last_done, done);
      EXPECT_LE(done, total);
      last_done = done;
      ++calls;
      return true;
    };
    edits[e](counting);
    ASSERT_GT(calls, 1);
    const std::string result = ReadBytes(archive_);
    for (int stop = 1; stop <= calls; ++stop) {
      SCOPED_TRACE("edit " + std::to_string(e) + ", stop at call " + std::to_string(stop));
      WriteBytes(archive_, old_bytes);
      int n = 0;
      WriteOptions stopping;
      stopping.progress = [&](std::uint64_t, std::uint64_t, std::string_view) {
        return ++n < stop;
      };
      EXPECT_THROW(edits[e](stopping), Cancelled);
      EXPECT_EQ(ReadBytes(archive_), old_bytes);
      EXPECT_EQ(Tree(folder_.path()), tree);
    }
    WriteBytes(archive_, old_bytes);
    edits[e]({});
    EXPECT_EQ(ReadBytes(archive_), result);
    WriteBytes(archive_, old_bytes);
  }
}

TEST_F(EditTest, ProgressNamesTheMemberInHand) {
  std::vector<std::string> names;
  WriteOptions options;
  options.code_page = CodePage(1251);
  options.progress = [&](std::uint64_t, std::uint64_t, std::string_view name) {
    if (names.empty() || names.back() != name) names.emplace_back(name);
    return true;
  };
  const auto x = Source("x.txt", "x");
  AddToArchive(archive_, {x}, options);
  // The kept members lie back to back: one copy, named after the first.
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\a.txt", x.string(), ""}));
}

TEST_F(EditTest, LinkAndPermissionsAreKept) {
  if (const std::string why = test::NoSymbolicLinks(folder_.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no POSIX permission bits, and replaces a link to an archive as "
                  "the link itself";
#else
  const auto real = folder_ / "real.MAF";
  std::filesystem::rename(archive_, real);
  std::filesystem::create_symlink("real.MAF", archive_);
  std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  DeleteFromArchive(archive_, {0});
  EXPECT_TRUE(std::filesystem::is_symlink(archive_));
  EXPECT_EQ(ReadBytes(real), BuildArchive(Without(members_, {0})));
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

std::string BusyMessage(const std::filesystem::path& archive) {
  return "Archive \"" + archive.string() +
         "\" is being changed by another program; try again when it has finished";
}

// The three edits, each as a second editor would run it, and the archive it
// makes of `members`.
struct SecondEdit {
  const char* label;
  std::function<void(const std::filesystem::path& archive, const std::filesystem::path& added)> run;
  std::function<std::vector<Member>(std::vector<Member> members,
                                    const std::filesystem::path& added)>
      result;
};

const SecondEdit kSecondEdits[] = {
    {"add", [](const auto& a, const auto& added) { AddToArchive(a, {added}); },
     [](std::vector<Member> m, const auto& added) {
       m.push_back({added.string(), "second"});
       return m;
     }},
    {"delete", [](const auto& a, const auto&) { DeleteFromArchive(a, {0}); },
     [](std::vector<Member> m, const auto&) { return Without(m, {0}); }},
    {"rename", [](const auto& a, const auto&) { RenameMember(a, 1, u"renamed"); },
     [](std::vector<Member> m, const auto&) {
       m[1].name = "renamed";
       return m;
     }},
    {"replace", [](const auto& a, const auto& added) { ReplaceMember(a, 2, added); },
     [](std::vector<Member> m, const auto&) {
       m[2].data = "second";
       return m;
     }},
};

// While one edit holds the archive, between reading it and putting the new
// one in place, a second edit of each kind runs to its end: it waits, then
// fails in words, and the first edit's addition is in the archive.
TEST_F(EditTest, ASecondEditorFailsInWordsAndLosesNothing) {
  const auto first = Source("first.txt", "first");
  const auto second = Source("second.txt", "second");
  const std::string old_bytes = ReadBytes(archive_);
  for (const SecondEdit& edit : kSecondEdits) {
    SCOPED_TRACE(edit.label);
    WriteBytes(archive_, old_bytes);
    std::optional<std::string> second_failure;
    WriteOptions options;
    options.progress = [&](std::uint64_t, std::uint64_t, std::string_view) {
      if (!second_failure) {
        second_failure = "";
        std::thread other([&] {
          try {
            edit.run(archive_, second);
          } catch (const ArchiveError& e) {
            second_failure = e.what();
          }
        });
        other.join();
      }
      return true;
    };
    AddToArchive(archive_, {first}, options);
    EXPECT_EQ(second_failure, BusyMessage(archive_));
    std::vector<Member> expected = members_;
    expected.push_back({first.string(), "first"});
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
    EXPECT_EQ(test::Listing(folder_.path()),
              (std::set<std::string>{"test.MAF", "first.txt", "second.txt"}));
  }
}

// Two edits at once, the second started while the first holds the archive
// and not waited for: it waits for the first to finish and then edits the
// first's archive, or, if the first took too long, fails in words; either
// way no edit is lost.
TEST_F(EditTest, TwoEditorsAtOnceBothLandOrOneFailsInWords) {
  const auto first = Source("first.txt", "first");
  const auto second = Source("second.txt", "second");
  const std::string old_bytes = ReadBytes(archive_);
  for (const SecondEdit& edit : kSecondEdits) {
    SCOPED_TRACE(edit.label);
    WriteBytes(archive_, old_bytes);
    std::jthread other;  // joined also when the first edit fails
    std::string second_failure;
    WriteOptions options;
    options.progress = [&](std::uint64_t, std::uint64_t, std::string_view) {
      if (!other.joinable()) {
        other = std::jthread([&] {
          try {
            edit.run(archive_, second);
          } catch (const ArchiveError& e) {
            second_failure = e.what();
          }
        });
      }
      return true;
    };
    AddToArchive(archive_, {first}, options);
    other.join();
    std::vector<Member> after_first = members_;
    after_first.push_back({first.string(), "first"});
    if (second_failure.empty()) {
      EXPECT_EQ(ReadBytes(archive_), BuildArchive(edit.result(after_first, second)));
    } else {
      EXPECT_EQ(second_failure, BusyMessage(archive_));
      EXPECT_EQ(ReadBytes(archive_), BuildArchive(after_first));
    }
  }
}

// Readers are never stopped by an editor's lock, and an archive that is
// only read can be edited once the lock is given up. A pack over the
// archive waits for the editor as another editor does.
TEST_F(EditTest, TheLockStopsEditorsAndWritersOnly) {
  const auto x = Source("x.txt", "x");
  {
    test::HeldEditorsLock lock(archive_);
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(members_));
    EXPECT_EQ(ExpectFailure<ArchiveError>([&] { DeleteFromArchive(archive_, {0}); }),
              BusyMessage(archive_));
    EXPECT_EQ(ExpectFailure<ArchiveError>([&] { WriteArchive(archive_, {x}); }),
              BusyMessage(archive_));
    EXPECT_EQ(ExpectFailure<ArchiveError>([&] { ReplaceMember(archive_, 0, x); }),
              BusyMessage(archive_));
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(members_));
  }
  DeleteFromArchive(archive_, {0});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(Without(members_, {0})));
  WriteArchive(archive_, {x});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive({{x.string(), "x"}}));
}

// An archive that no one may write (chmod a-w) is refused by every edit in
// words and left as it was; packing anew over it is a replacement the user
// asked for, and keeps its permissions.
TEST_F(EditTest, ReadOnlyArchivesAreNotEdited) {
  const auto x = Source("x.txt", "x");
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"add", [&] { AddToArchive(archive_, {x}); }},
      {"delete", [&] { DeleteFromArchive(archive_, {0}); }},
      {"rename", [&] { RenameMember(archive_, 0, u"renamed"); }},
      {"replace", [&] { ReplaceMember(archive_, 0, x); }},
  };
  std::filesystem::permissions(
      archive_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  for (const auto& [label, edit] : edits) {
    SCOPED_TRACE(label);
    EXPECT_EQ(ExpectFailure<ArchiveError>(edit),
              "Archive \"" + archive_.string() + "\" is read-only");
    EXPECT_EQ(ReadBytes(archive_), BuildArchive(members_));
  }
  WriteArchive(archive_, {x});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive({{x.string(), "x"}}));
#ifdef _WIN32
  // Windows has one read-only attribute where POSIX has permission bits,
  // and the new archive does not take it: it stays open for writing, and
  // marked for removal should the program die, until it has the name.
  EXPECT_NE(std::filesystem::status(archive_).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
#else
  EXPECT_EQ(std::filesystem::status(archive_).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
#endif
}

// What another program that takes no lock may do to the archive while an
// edit is under way; the edit must then not put its archive in place.
// Returns what it left in the archive's place ("" for nothing), or nothing
// where the system refused it.
struct Interference {
  const char* label;
  std::function<std::optional<std::string>(const std::filesystem::path& archive)> run;
};

TEST_F(EditTest, AnArchiveChangedDuringTheEditIsNotOverwritten) {
  const Interference cases[] = {
      {"replaced",
       [](const std::filesystem::path& a) -> std::optional<std::string> {
         const std::filesystem::path other = a.string() + ".new";
         const std::string bytes = BuildArchive({{"other", "other program's"}});
         WriteBytes(other, bytes);
         std::error_code ec;
         std::filesystem::rename(other, a, ec);
         if (!ec) return bytes;
         std::filesystem::remove(other);
         return std::nullopt;
       }},
      {"grown in place",
       [](const std::filesystem::path& a) -> std::optional<std::string> {
         std::ofstream(a, std::ios::binary | std::ios::app) << "more";
         return ReadBytes(a);
       }},
      // (On Windows the name goes only when the edit closes the archive.)
      {"removed",
       [](const std::filesystem::path& a) -> std::optional<std::string> {
         if (!std::filesystem::remove(a)) return std::nullopt;
         return "";
       }},
  };
  const auto x = Source("x.txt", "x");
  const std::string old_bytes = ReadBytes(archive_);
  for (const Interference& interference : cases) {
    SCOPED_TRACE(interference.label);
    WriteBytes(archive_, old_bytes);
    std::optional<std::string> after;  // the archive as the other program left it
    bool interfered = false;
    WriteOptions options;
    options.progress = [&](std::uint64_t, std::uint64_t, std::string_view) {
      if (!interfered) {
        interfered = true;
        after = interference.run(archive_);
      }
      return true;
    };
#ifdef _WIN32
    if (std::string(interference.label) == "replaced") {
      // Windows replaces no file that is open, and the edit holds the
      // archive open: the other program fails, the edit is made.
      AddToArchive(archive_, {x}, options);
      EXPECT_TRUE(interfered);
      EXPECT_FALSE(after.has_value());
      std::vector<Member> expected = members_;
      expected.push_back({x.string(), "x"});
      EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
      EXPECT_EQ(test::Listing(folder_.path()), (std::set<std::string>{"test.MAF", "x.txt"}));
      continue;
    }
#endif
    try {
      AddToArchive(archive_, {x}, options);
      ADD_FAILURE() << "the edit was made";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Archive \"" + archive_.string() +
                    "\" was changed by another program during the edit; the edit was not made, "
                    "try again");
    }
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(std::filesystem::exists(archive_) ? ReadBytes(archive_) : "", *after);
    std::set<std::string> expected = {"x.txt"};
    if (std::filesystem::exists(archive_)) expected.insert("test.MAF");
    EXPECT_EQ(test::Listing(folder_.path()), expected);
  }
}

#ifndef _WIN32
// The name of a temporary file that a writer killed while it held it
// open, with its lock, left: `name`, %PID% standing for the writer's id.
std::string KilledWritersFile(const std::filesystem::path& folder, const std::string& name) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  const pid_t killed = fork();
  if (killed == 0) {
    std::string own_name = name;
    own_name.replace(own_name.find("%PID%"), 5, std::to_string(getpid()));
    const int fd = open((folder / own_name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, "partial", 7) != 7) _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char byte;
  if (read(ready[0], &byte, 1) != 1) throw std::runtime_error("the writer did not start");
  kill(killed, SIGKILL);
  int status = 0;
  waitpid(killed, &status, 0);
  close(ready[0]);
  close(ready[1]);
  std::string killed_file = name;
  killed_file.replace(killed_file.find("%PID%"), 5, std::to_string(killed));
  return killed_file;
}
#endif

// Temporary files beside the archive, as writers leave them or hold them:
// only those of a process that no longer runs, and that nothing holds open
// with its lock, are removed by the next edit, with a notice.
TEST_F(EditTest, LeftoversOfKilledWritersAreRemovedWithANotice) {
#ifdef _WIN32
  // A writer killed on Windows leaves its file closed and unlocked, as the
  // file of an ended process below is; it is killed by TerminateProcess in
  // the tests of maf.
  const std::string killed_file;
#else
  // A writer killed while it held its temporary file.
  const std::string killed_file = KilledWritersFile(folder_.path(), ".test.MAF.%PID%.k1lled00.tmp");
#endif
  const std::string ended = test::EndedProcessId();
  const std::string own = test::OwnProcessId();
  struct Case {
    std::string name;
    bool locked;  // held open with its lock by this test
    bool removed;
  };
  const Case cases[] = {
      {killed_file, false, true},
      {".test.MAF." + ended + ".abcdefgh.tmp", false, true},
      // A live writer, also at the moment between creating and locking.
      {".test.MAF." + own + ".abcdefgh.tmp", true, false},
      {".test.MAF." + own + ".ijklmnop.tmp", false, false},
      // A writer of another process space, whose id means nothing here.
      {".test.MAF." + ended + ".qrstuvwx.tmp", true, false},
      // Not this archive's, or not a writer's.
      {".other.MAF." + ended + ".abcdefgh.tmp", false, false},
      // (Letters of their own: on Windows a name that differs only in case
      // is the same name.)
      {".test.MAF." + ended + ".ZYXWVUTS.tmp", false, false},
      {".test.MAF.tmp", false, false},
      {"test.MAF." + ended + ".abcdefgh.tmp", false, false},
  };
  std::vector<std::unique_ptr<test::HeldEditorsLock>> locks;
  std::vector<std::string> expected_notices;
  std::set<std::string> expected_left = {"test.MAF", "x.txt"};
  for (const Case& c : cases) {
    if (c.name.empty()) continue;  // no killed writer's file here
    if (c.name != killed_file) WriteBytes(folder_ / c.name, "partial");
    if (c.locked) locks.push_back(std::make_unique<test::HeldEditorsLock>(folder_ / c.name));
    if (c.removed) {
      expected_notices.push_back("Removed \"" + (folder_ / c.name).string() +
                                 "\", left behind by an interrupted write");
    } else {
      expected_left.insert(c.name);
    }
  }
  const auto x = Source("x.txt", "x");
  std::vector<std::string> notices;
  WriteOptions options;
  options.notice = [&](std::string_view notice) { notices.emplace_back(notice); };
  AddToArchive(archive_, {x}, options);
  std::sort(notices.begin(), notices.end());
  std::sort(expected_notices.begin(), expected_notices.end());
  EXPECT_EQ(notices, expected_notices);
  EXPECT_EQ(test::Listing(folder_.path()), expected_left);
  std::vector<Member> expected = members_;
  expected.push_back({x.string(), "x"});
  EXPECT_EQ(ReadBytes(archive_), BuildArchive(expected));
}

}  // namespace
}  // namespace maf
