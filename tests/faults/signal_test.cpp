// A stopping signal (SIGINT, SIGTERM, SIGHUP) that arrives the moment a
// named temporary file has been created, where the system has no unnamed
// files: in a pack, an edit and an extraction (whose small members are made
// on a helper thread), the process ends by that signal and leaves no
// temporary file; an archive being edited keeps its bytes, and only
// complete files are extracted.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "maf/edit.h"
#include "maf/extract.h"
#include "maf/writer.h"
#include "system/pending_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using maf::test::ReadBytes;
using maf::test::WriteBytes;

// The signal the hook raises, and at which creation of a named temporary.
std::atomic<int> stop_signal{0};
std::atomic<int> stop_at{0};
std::atomic<int> created{0};

void RaiseAtCreation() {
  if (created.fetch_add(1) + 1 == stop_at.load()) raise(stop_signal.load());
}

struct Operation {
  const char* label;
  int stop_at;  // the creation of a named temporary that is interrupted
  // Runs in the child, in `root`; the folder written is `root`/out.
  std::function<void(const fs::path& root)> run;
};

class SignalTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/maf-signals-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "out");
    fs::create_directory(root_ / "sources");
    for (int i = 0; i < 100; ++i) {
      const fs::path source = root_ / "sources" / ("m" + std::to_string(i));
      WriteBytes(source,
                 std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26)));
      sources_.push_back(source);
    }
    WriteBytes(root_ / "sources" / "large", std::string(200000, 'L'));
    maf::WriteArchive(root_ / "small.MAF", sources_);
    maf::WriteArchive(root_ / "large.MAF", {root_ / "sources" / "large"});
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs `operation` in a child that uses named temporaries only and is
  // sent the signal of the test at its `stop_at`th creation of one; returns
  // the child's wait status.
  int RunInChild(const Operation& operation) {
    const pid_t child = fork();
    if (child == 0) {
      maf::PendingFile::named_only_for_testing = true;
      stop_signal = GetParam();
      stop_at = operation.stop_at;
      maf::PendingFile::after_create_for_testing = RaiseAtCreation;
      try {
        operation.run(root_);
      } catch (...) {
        _exit(2);
      }
      _exit(created.load() < operation.stop_at ? 3 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  fs::path root_;
  maf::PathList sources_;
};

TEST_P(SignalTest, NothingTemporaryIsLeft) {
  const std::string old_archive = ReadBytes(root_ / "small.MAF");
  const Operation operations[] = {
      {"pack", 1,
       [](const fs::path& r) { maf::WriteArchive(r / "out" / "x.MAF", {r / "small.MAF"}); }},
      {"add", 1,
       [](const fs::path& r) {
         fs::copy_file(r / "small.MAF", r / "out" / "x.MAF");
         maf::AddToArchive(r / "out" / "x.MAF", {r / "large.MAF"});
       }},
      {"extract small members", 40,
       [](const fs::path& r) { maf::ExtractArchive(r / "small.MAF", r / "out"); }},
      {"extract a large member", 1,
       [](const fs::path& r) { maf::ExtractArchive(r / "large.MAF", r / "out"); }},
  };
  // The members of small.MAF by the names extraction gives them.
  std::map<std::string, std::string> members;
  for (const fs::path& source : sources_) members[source.filename()] = ReadBytes(source);

  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.label);
    fs::remove_all(root_ / "out");
    fs::create_directory(root_ / "out");
    const int status = RunInChild(operation);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    for (const auto& entry : fs::directory_iterator(root_ / "out")) {
      const std::string name = entry.path().filename();
      SCOPED_TRACE(name);
      if (name == "x.MAF") {
        EXPECT_EQ(ReadBytes(entry.path()), old_archive);
      } else {
        ASSERT_TRUE(members.count(name)) << "left behind";
        EXPECT_EQ(ReadBytes(entry.path()), members[name]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
