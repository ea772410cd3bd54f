// A process stopped the moment a named temporary file has been created,
// where the system has no unnamed files: in a pack, an edit and an
// extraction (whose small members are made on a helper thread). On POSIX
// systems a stopping signal (SIGINT, SIGTERM, SIGHUP) ends it, and the
// process ends by that signal; Windows has no such signals, and there
// TerminateProcess ends it, as the Task Manager or a crash would. Either
// way no temporary file is left; an archive being edited keeps its bytes,
// and only complete files are extracted.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// At which creation of a named temporary the process is stopped.
std::atomic<int> stop_at{0};
std::atomic<int> created{0};

#ifdef _WIN32
// What the process ends with when it is stopped.
constexpr UINT kEndedStatus = 77;

void StopAtCreation() {
  if (created.fetch_add(1) + 1 == stop_at.load()) {
    TerminateProcess(GetCurrentProcess(), kEndedStatus);
  }
}
#else
// The signal the hook raises.
std::atomic<int> stop_signal{0};

void StopAtCreation() {
  if (created.fetch_add(1) + 1 == stop_at.load()) raise(stop_signal.load());
}
#endif

struct Operation {
  const char* label;
  int stop_at;  // the creation of a named temporary that is interrupted
  // Runs in the child, in `root`; the folder written is `root`/out.
  std::function<void(const fs::path& root)> run;
};

const Operation kOperations[] = {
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

// Runs `operation` in `root` with named temporaries only, stopped at its
// `stop_at`th creation of one; what the child process does. Returns, where
// the process was not stopped, 2 when the operation failed and 3 when it
// created too few temporaries.
int RunStopped(const Operation& operation, const fs::path& root) {
  maf::PendingFile::named_only_for_testing = true;
  stop_at = operation.stop_at;
  maf::PendingFile::after_create_for_testing = StopAtCreation;
  try {
    operation.run(root);
  } catch (...) {
    return 2;
  }
  return created.load() < operation.stop_at ? 3 : 0;
}

class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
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

  // What a stopped operation may leave in `out`: the archive edited, as it
  // was, and whole members of small.MAF under the names extraction gives.
  void ExpectNothingTemporary(const std::string& old_archive) {
    std::map<std::string, std::string> members;
    for (const fs::path& source : sources_) {
      members[maf::test::Text(source.filename())] = ReadBytes(source);
    }
    for (const auto& entry : fs::directory_iterator(root_ / "out")) {
      const std::string name = maf::test::Text(entry.path().filename());
      SCOPED_TRACE(name);
      if (name == "x.MAF") {
        EXPECT_EQ(ReadBytes(entry.path()), old_archive);
      } else {
        ASSERT_TRUE(members.count(name)) << "left behind";
        EXPECT_EQ(ReadBytes(entry.path()), members[name]);
      }
    }
  }

  maf::test::TempFolder folder_;
  fs::path root_;
  maf::PathList sources_;
};

#ifdef _WIN32
// The child: this program, run as `fault_tests --stopped OPERATION ROOT`.
DWORD RunStoppedChild(std::size_t operation, const fs::path& root) {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(program) + L"\" --stopped " +
                         std::to_wstring(operation) + L" \"" + root.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start the child: error " << GetLastError();
    return 0;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST_F(StopTest, EndedProcessLeavesNothingTemporary) {
  const std::string old_archive = ReadBytes(root_ / "small.MAF");
  for (std::size_t i = 0; i < std::size(kOperations); ++i) {
    SCOPED_TRACE(kOperations[i].label);
    fs::remove_all(root_ / "out");
    fs::create_directory(root_ / "out");
    ASSERT_EQ(RunStoppedChild(i, root_), kEndedStatus);
    ExpectNothingTemporary(old_archive);
  }
}
#else
class SignalTest : public StopTest, public ::testing::WithParamInterface<int> {
 protected:
  // Runs `operation` in a child that is sent the signal of the test at its
  // `stop_at`th creation of a named temporary; returns the child's wait
  // status.
  int RunInChild(const Operation& operation) {
    const pid_t child = fork();
    if (child == 0) {
      stop_signal = GetParam();
      _exit(RunStopped(operation, root_));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
};

TEST_P(SignalTest, NothingTemporaryIsLeft) {
  const std::string old_archive = ReadBytes(root_ / "small.MAF");
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.label);
    fs::remove_all(root_ / "out");
    fs::create_directory(root_ / "out");
    const int status = RunInChild(operation);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    ExpectNothingTemporary(old_archive);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });
#endif

}  // namespace

#ifdef _WIN32
// Runs the tests, or, as `--stopped OPERATION ROOT`, the child that a test
// stops.
int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--stopped") {
    const std::size_t operation = std::stoul(argv[2]);
    if (operation >= std::size(kOperations)) return 4;
    return RunStopped(kOperations[operation], argv[3]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
#endif
