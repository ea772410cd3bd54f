// Real faults of the operating system: a file size limit that makes every write past it fail as a
// full disk would, a limit of open files, files that other programs hold, and destinations that do
// not exist. Each case checks the exact message and that nothing was lost: an old archive stays
// byte for byte, no temporary file remains, and only complete files are extracted.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "maf/edit.h"
#ifdef QUORVEL_HAVE_CONVERT
#include "maf/convert.h"
#endif
#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/writer.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using maf::test::ReadBytes;
using maf::test::WriteBytes;

std::set<std::string> Names(const fs::path& folder) { return maf::test::Listing(folder); }

struct Outcome {
  bool succeeded = false;
  std::string message;  // what() of the library's exception
};

#ifndef _WIN32
// Runs `body` while files may grow to at most `file_size_limit` bytes.
// SIGXFSZ is ignored, so a write past the limit fails with EFBIG as on a
// full disk. Only the soft limit is lowered, so it can be restored.
Outcome RunWithFileSizeLimit(rlim_t file_size_limit, const std::function<void()>& body) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = file_size_limit;
  setrlimit(RLIMIT_FSIZE, &limit);
  Outcome outcome;
  try {
    body();
    outcome.succeeded = true;
  } catch (const std::exception& e) {
    outcome.message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  return outcome;
}
#endif

// Windows has no file-size limit for a process, and none of open handles
// to lower; Wine does not fail a write over a byte range that another
// handle has locked, which is how Windows fails a write at a chosen byte.
constexpr char kNoFileSizeLimit[] =
    "Windows has no per-process file-size limit (RLIMIT_FSIZE) to fail writes at a chosen "
    "length, and Wine lets writes through byte ranges another handle has locked";
constexpr char kNoOpenFileLimit[] =
    "Windows has no per-process limit of open handles to lower (RLIMIT_NOFILE); the Windows "
    "way, files held open without sharing, is EveryOpenOfAnEditFailsInTurn";

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    sources_ = root_ / "sources";
    out_ = root_ / "out";
    fs::create_directory(sources_);
    fs::create_directory(out_);
    // An empty member, a small one and one larger than a single write.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.txt", ""}, {"small.txt", "small member"}, {"large.bin", Pattern(3000)}};
    for (const auto& [name, bytes] : files) {
      WriteBytes(sources_ / name, bytes);
      paths_.push_back(sources_ / name);
    }
  }
  static std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
  }

  maf::test::TempFolder folder_;
  fs::path root_, sources_, out_;
  maf::PathList paths_;
};

TEST_F(FaultTest, FullDiskAtEveryLengthKeepsTheOldArchive) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  const fs::path reference = root_ / "reference.MAF";
  maf::WriteArchive(reference, paths_);
  const std::string expected = ReadBytes(reference);
  const fs::path archive = out_ / "x.MAF";
  const std::string old_bytes = "an older archive that must survive every failed pack";
  WriteBytes(archive, old_bytes);
  const std::string message = "Cannot write file \"" + archive.string() + "\". File too large";

  for (std::size_t limit = 0; limit < expected.size(); ++limit) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    const Outcome result = RunWithFileSizeLimit(limit, [&] { maf::WriteArchive(archive, paths_); });
    ASSERT_FALSE(result.succeeded);
    ASSERT_EQ(result.message, message);
    ASSERT_EQ(ReadBytes(archive), old_bytes);
    ASSERT_EQ(Names(out_), std::set<std::string>{"x.MAF"});
  }
  const Outcome result =
      RunWithFileSizeLimit(expected.size(), [&] { maf::WriteArchive(archive, paths_); });
  EXPECT_TRUE(result.succeeded) << result.message;
  EXPECT_EQ(ReadBytes(archive), expected);
  EXPECT_EQ(Names(out_), std::set<std::string>{"x.MAF"});
#endif
}

TEST_F(FaultTest, FullDiskDuringExtractionLeavesOnlyCompleteFiles) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  const fs::path archive = root_ / "x.MAF";
  maf::WriteArchive(archive, paths_);
  // Members in order: empty.txt (0), small.txt (12), large.bin (3000).
  for (const rlim_t limit : {rlim_t{0}, rlim_t{5}, rlim_t{12}, rlim_t{13}, rlim_t{2999}}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    const fs::path destination = root_ / ("dest-" + std::to_string(limit));
    fs::create_directory(destination);
    const Outcome result =
        RunWithFileSizeLimit(limit, [&] { maf::ExtractArchive(archive, destination); });
    ASSERT_FALSE(result.succeeded);
    std::set<std::string> complete = {"empty.txt"};
    std::string failed = "small.txt";
    if (limit >= 12) {
      complete.insert("small.txt");
      failed = "large.bin";
    }
    EXPECT_EQ(result.message,
              "Cannot write file \"" + (destination / failed).string() + "\". File too large");
    EXPECT_EQ(Names(destination), complete);
    if (complete.count("small.txt")) {
      EXPECT_EQ(ReadBytes(destination / "small.txt"), "small member");
    }
  }
#endif
}

// With every file descriptor in use, nothing can be opened: neither the
// temporary file of a pack nor the archive of an extraction. Both fail with
// the system's text, and nothing is created.
TEST_F(FaultTest, OpenFilesLimit) {
#ifdef _WIN32
  GTEST_SKIP() << kNoOpenFileLimit;
#else
  const fs::path archive = root_ / "x.MAF";
  maf::WriteArchive(archive, paths_);
  const fs::path new_archive = out_ / "new.MAF";

  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  std::string pack_message, extract_message;
  try {
    maf::WriteArchive(new_archive, paths_);
  } catch (const maf::CreateError& e) {
    pack_message = e.what();
  }
  try {
    maf::ExtractArchive(archive, out_);
  } catch (const maf::OpenError& e) {
    extract_message = e.what();
  }
  setrlimit(RLIMIT_NOFILE, &saved);

  EXPECT_EQ(pack_message,
            "Cannot create file \"" + new_archive.string() + "\". Too many open files");
  EXPECT_EQ(extract_message, "Cannot open file \"" + archive.string() + "\". Too many open files");
  EXPECT_TRUE(Names(out_).empty());
#endif
}

// The edits of an archive, each run on the archive at `archive`.
struct Edit {
  const char* label;
  std::function<void(const fs::path& archive, const maf::PathList& sources)> run;
};

const Edit kEdits[] = {
    {"add",
     [](const fs::path& a, const maf::PathList& s) {
       maf::AddToArchive(a, {s[1], s[2]});
     }},
    {"delete", [](const fs::path& a, const maf::PathList&) { maf::DeleteFromArchive(a, {1}); }},
    {"rename", [](const fs::path& a, const maf::PathList&) { maf::RenameMember(a, 2, u"C:\\x"); }},
};

// Every write of an edit fails in turn, as on a disk that fills up at that
// byte: each time the edit fails with the system's text, and the archive it
// edits is the old one, byte for byte, with nothing beside it.
TEST_F(FaultTest, FullDiskAtEveryLengthKeepsTheEditedArchive) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  const fs::path archive = out_ / "x.MAF";
  maf::WriteArchive(archive, paths_);
  const std::string old_bytes = ReadBytes(archive);
  const std::string message = "Cannot write file \"" + archive.string() + "\". File too large";
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.label);
    const fs::path reference = root_ / "reference.MAF";
    WriteBytes(reference, old_bytes);
    edit.run(reference, paths_);
    const std::string expected = ReadBytes(reference);
    for (std::size_t limit = 0; limit < expected.size(); ++limit) {
      SCOPED_TRACE("file size limit " + std::to_string(limit));
      const Outcome result = RunWithFileSizeLimit(limit, [&] { edit.run(archive, paths_); });
      ASSERT_FALSE(result.succeeded);
      ASSERT_EQ(result.message, message);
      ASSERT_EQ(ReadBytes(archive), old_bytes);
      ASSERT_EQ(Names(out_), std::set<std::string>{"x.MAF"});
    }
    const Outcome result =
        RunWithFileSizeLimit(expected.size(), [&] { edit.run(archive, paths_); });
    EXPECT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(ReadBytes(archive), expected);
    EXPECT_EQ(Names(out_), std::set<std::string>{"x.MAF"});
    WriteBytes(archive, old_bytes);
  }
#endif
}

#ifdef _WIN32
// A file held open by another program that shares nothing with others, as
// Windows lets a program hold one.
class HeldWithoutSharing {
 public:
  explicit HeldWithoutSharing(const fs::path& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
  }
  HeldWithoutSharing(const HeldWithoutSharing&) = delete;
  HeldWithoutSharing& operator=(const HeldWithoutSharing&) = delete;
  ~HeldWithoutSharing() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// Every file and folder an edit opens is held by another program in turn
// (the old archive, its folder, each file to add): each time the edit fails
// with the system's words for a sharing violation, and the old archive
// stays, with nothing beside it; held by none, the edit is made.
TEST_F(FaultTest, EveryOpenOfAnEditFailsInTurn) {
  const fs::path archive = out_ / "x.MAF";
  maf::WriteArchive(archive, paths_);
  const std::string old_bytes = ReadBytes(archive);
  const std::string sharing = maf::SystemErrorText(ERROR_SHARING_VIOLATION);
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.label);
    const fs::path reference = root_ / "reference.MAF";
    WriteBytes(reference, old_bytes);
    edit.run(reference, paths_);
    const std::string expected = ReadBytes(reference);
    // Each file or folder held, and what the edit says.
    std::vector<std::pair<fs::path, std::string>> opened = {
        {archive, "Cannot open file \"" + archive.string() + "\". " + sharing},
        {out_, "Cannot create file \"" + archive.string() + "\". " + sharing}};
    if (std::string(edit.label) == "add") {
      // A source's failure names no file: the file is the error's path.
      opened.push_back({paths_[1], "I/O error 32"});
      opened.push_back({paths_[2], "I/O error 32"});
    }
    for (const auto& [held, expected_message] : opened) {
      SCOPED_TRACE(held.string());
      std::string message;
      {
        HeldWithoutSharing holder(held);
        try {
          edit.run(archive, paths_);
        } catch (const std::exception& e) {
          message = e.what();
        }
      }
      EXPECT_EQ(message, expected_message);
      EXPECT_EQ(ReadBytes(archive), old_bytes);
      EXPECT_EQ(Names(out_), std::set<std::string>{"x.MAF"});
    }
    edit.run(archive, paths_);
    EXPECT_EQ(ReadBytes(archive), expected);
    WriteBytes(archive, old_bytes);
  }
}
#else
// With one file descriptor more each time, every open of an edit fails in
// turn (the old archive, its folder, the new archive, a file to add) until
// the edit has all it needs; each failure leaves the old archive.
TEST_F(FaultTest, EveryOpenOfAnEditFailsInTurn) {
  const fs::path archive = out_ / "x.MAF";
  maf::WriteArchive(archive, paths_);
  const std::string old_bytes = ReadBytes(archive);
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.label);
    const fs::path reference = root_ / "reference.MAF";
    WriteBytes(reference, old_bytes);
    edit.run(reference, paths_);
    const std::string expected = ReadBytes(reference);
    bool succeeded = false;
    int failures = 0;
    for (int spare = 0; spare < 8 && !succeeded; ++spare) {
      rlimit saved{};
      getrlimit(RLIMIT_NOFILE, &saved);
      const int lowest_free = dup(0);
      ASSERT_GE(lowest_free, 0);
      close(lowest_free);
      rlimit limit = saved;
      limit.rlim_cur = static_cast<rlim_t>(lowest_free + spare);
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
      std::string message;
      try {
        edit.run(archive, paths_);
        succeeded = true;
      } catch (const std::exception& e) {
        message = e.what();
      }
      setrlimit(RLIMIT_NOFILE, &saved);
      if (!succeeded) {
        ++failures;
        EXPECT_NE(message.find("Too many open files"), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(archive), old_bytes);
      }
      EXPECT_EQ(Names(out_), std::set<std::string>{"x.MAF"});
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GE(failures, 3);
    EXPECT_EQ(ReadBytes(archive), expected);
    WriteBytes(archive, old_bytes);
  }
}

#endif

struct MissingDestination {
  const char* name;
  const char* relative;  // destination below the test folder
  std::string (*system_text)();
};

class MissingDestinationTest : public FaultTest,
                               public ::testing::WithParamInterface<MissingDestination> {};

TEST_P(MissingDestinationTest, PackAndExtractFailBeforeCreatingAnything) {
  WriteBytes(root_ / "plain-file", "not a folder");
  const std::set<std::string> before = Names(root_);
  const fs::path destination = (root_ / GetParam().relative).make_preferred();

  const fs::path archive = destination / "x.MAF";
  try {
    maf::WriteArchive(archive, paths_);
    FAIL() << "pack into " << destination << " succeeded";
  } catch (const maf::CreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + archive.string() + "\". " + GetParam().system_text());
  }

  const fs::path good = root_ / "good.MAF";
  maf::WriteArchive(good, paths_);
  try {
    maf::ExtractArchive(good, destination);
    FAIL() << "extract into " << destination << " succeeded";
  } catch (const maf::CreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + destination.string() + "\". " + GetParam().system_text());
  }
  fs::remove(good);
  EXPECT_EQ(Names(root_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, MissingDestinationTest,
    ::testing::Values(MissingDestination{"Missing", "missing", maf::test::NoSuchPathText},
                      MissingDestination{"MissingParent", "missing/deeper",
                                         maf::test::NoSuchPathText},
                      MissingDestination{"IsAFile", "plain-file", maf::test::NotAFolderText}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef QUORVEL_HAVE_CONVERT
// A full disk at every length of a converted archive, and of a MAF archive
// packed from another one: the file of that name keeps its old bytes and
// nothing else is left.
TEST_F(FaultTest, FullDiskAtEveryLengthOfConvertAndPackFrom) {
  const fs::path archive = root_ / "x.MAF";
  maf::WriteArchive(archive, paths_);
  const fs::path reference = root_ / "reference.zip";
  maf::ConvertArchive(archive, reference, maf::ForeignFormat::kZip);
  const fs::path back = root_ / "back.MAF";
  maf::PackFromArchive(back, reference);
  const std::string old_bytes = "the user's own file, which must survive every failure";
  struct Step {
    fs::path output;
    std::string expected;  // what a run without a limit wrote
    std::function<void()> run;
  };
  const Step steps[] = {
      {out_ / "x.zip", ReadBytes(reference),
       [&] { maf::ConvertArchive(archive, out_ / "x.zip", maf::ForeignFormat::kZip); }},
      {out_ / "y.MAF", ReadBytes(back), [&] { maf::PackFromArchive(out_ / "y.MAF", reference); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.output.string());
    WriteBytes(step.output, old_bytes);
    const std::string message =
        "Cannot write file \"" + step.output.string() + "\". File too large";
    for (std::size_t limit = 0; limit < step.expected.size(); ++limit) {
      SCOPED_TRACE("file size limit " + std::to_string(limit));
      const Outcome result = RunWithFileSizeLimit(limit, step.run);
      ASSERT_FALSE(result.succeeded);
      ASSERT_EQ(result.message, message);
      ASSERT_EQ(ReadBytes(step.output), old_bytes);
      ASSERT_EQ(Names(out_), std::set<std::string>{step.output.filename()});
    }
    const Outcome result = RunWithFileSizeLimit(step.expected.size(), step.run);
    EXPECT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(ReadBytes(step.output), step.expected);
    fs::remove(step.output);
  }
}
#endif

}  // namespace
