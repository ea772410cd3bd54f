// End-to-end tests of the maf binary: each test runs it as a separate
// process and checks its standard output, standard error, exit status and
// the files it leaves.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "maf/codepage.h"
#include "test_support.h"
#include "zip_bytes.h"

#ifdef _WIN32
#include "windows_programs.h"
#else
extern char** environ;
#endif

namespace maf {
namespace {

using test::BuildArchive;
using test::Le32;
using test::ReadBytes;
using test::TempFolder;
using test::Tree;
using test::WriteBytes;

struct Result {
  int status = -1;  // exit status, or minus the signal that ended the process
  std::string out;
  std::string err;
};

struct RunOptions {
  std::filesystem::path cwd;
  std::string input;                  // standard input
  std::filesystem::path stdout_file;  // standard output goes here instead of a pipe
  // Sent once maf holds open a file in `cwd` other than `cwd` itself and
  // `keep_source` (that is, once it writes its output), when not 0. On
  // Windows, which has no signals, maf is ended by TerminateProcess instead
  // once a file that was not there appears below `cwd`.
  int stop_signal = 0;
  std::filesystem::path keep_source;
  // What starts maf in place of the maf built, when not empty: a link to
  // it, a copy, or "env PATH=FOLDER maf"; the arguments follow.
  std::vector<std::string> program;
  // Set in maf's environment over the test's own ("NAME=VALUE").
  std::vector<std::string> environment;
#ifdef _WIN32
  // Standard output a pipe whose reading end is closed.
  bool stdout_unread_pipe = false;
#endif
};

#ifndef _WIN32
// Waits until the process `pid` has a file open in `folder` other than the
// folder itself and `source`; false when it ends first.
bool WaitForOutputFile(pid_t pid, const std::filesystem::path& folder,
                       const std::filesystem::path& source) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 20000; ++tries) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
      if (!ec && target.starts_with(folder.string() + "/") && target != source.string()) {
        return true;
      }
    }
    if (ec && !std::filesystem::exists(fds)) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) return false;
    usleep(100);
  }
  return false;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

Result RunMaf(const std::vector<std::string>& args, const RunOptions& options = {}) {
  int in[2], out[2], err[2];
  Check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (options.stdout_file.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdout_file.c_str(), O_WRONLY,
                                     0);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

#ifdef MAF_EMULATOR
  // maf is built for another machine and runs under this program.
  std::vector<std::string> arguments = {MAF_EMULATOR, MAF_BINARY};
#else
  std::vector<std::string> arguments = {MAF_BINARY};
#endif
  if (!options.program.empty()) arguments = options.program;
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The variables given come first: the first of a name is the one used.
  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  errno = spawned;
  Check(spawned == 0, "posix_spawn");

  // Inputs are small: they fit in the pipe at once.
  if (!options.input.empty()) {
    Check(write(in[1], options.input.data(), options.input.size()) ==
              static_cast<ssize_t>(options.input.size()),
          "write");
  }
  close(in[1]);
  if (options.stop_signal != 0 && WaitForOutputFile(pid, options.cwd, options.keep_source)) {
    kill(pid, options.stop_signal);
  }

  Result result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    Check(poll(fds, 2, -1) >= 0 || errno == EINTR, "poll");
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int wait_status = 0;
  Check(waitpid(pid, &wait_status, 0) == pid, "waitpid");
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
  return result;
}
#else
// A handle closed when the object goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

void Check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(std::string(what) + ": error " + std::to_string(GetLastError()));
}

// A folder of this test program's own for the standard streams of the
// programs it starts, so that they never show in the folders tested.
const std::filesystem::path& StreamFolder() {
  static const TempFolder folder;
  return folder.path();
}

// What a test that stops maf has it end with.
constexpr int kTerminatedStatus = 137;

// Every file and folder below `folder`.
std::set<std::filesystem::path> FilesBelow(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  std::error_code ec;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && entry != std::filesystem::recursive_directory_iterator(); entry.increment(ec)) {
    files.insert(entry->path());
  }
  return files;
}

// Waits until a file that was not there before appears below `folder`
// (other than `source`): what maf writes; false when `process` ends first.
bool WaitForNewFile(HANDLE process, const std::filesystem::path& folder,
                    const std::set<std::filesystem::path>& before,
                    const std::filesystem::path& source) {
  while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    for (const std::filesystem::path& file : FilesBelow(folder)) {
      if (!before.contains(file) && file != source) return true;
    }
  }
  return false;
}

// The streams go through files rather than pipes: the program never waits
// for the test to read.
Result RunMaf(const std::vector<std::string>& args, const RunOptions& options = {}) {
  static int runs = 0;
  const std::string run = std::to_string(++runs);
  const std::filesystem::path in_path = StreamFolder() / ("in" + run);
  const std::filesystem::path out_path = StreamFolder() / ("out" + run);
  const std::filesystem::path err_path = StreamFolder() / ("err" + run);
  WriteBytes(in_path, options.input);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const Handle in(CreateFileW(in_path.c_str(), GENERIC_READ, kShareAll, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  HANDLE out_handle = INVALID_HANDLE_VALUE;
  if (options.stdout_unread_pipe) {
    HANDLE reading = nullptr;
    Check(CreatePipe(&reading, &out_handle, &inherit, 0), "CreatePipe");
    CloseHandle(reading);
  } else {
    out_handle = CreateFileW((options.stdout_file.empty() ? out_path : options.stdout_file).c_str(),
                             GENERIC_WRITE, kShareAll, &inherit,
                             options.stdout_file.empty() ? CREATE_ALWAYS : OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  const Handle out(out_handle);
  const Handle err(CreateFileW(err_path.c_str(), GENERIC_WRITE, kShareAll, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  Check(in.get() != INVALID_HANDLE_VALUE && out.get() != INVALID_HANDLE_VALUE &&
            err.get() != INVALID_HANDLE_VALUE,
        "cannot open the standard streams");

  std::vector<std::string> arguments = {MAF_BINARY};
  if (!options.program.empty()) arguments = options.program;
  arguments.insert(arguments.end(), args.begin(), args.end());
  const std::filesystem::path program = test::ProgramPath(arguments[0]);
  std::wstring command = test::QuoteArgument(program.native());
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    command += L" " + test::QuoteArgument(Utf8ToPath(arguments[i]).native());
  }
  // The variables given come first, then the test's own but for those.
  std::wstring environment;
  if (!options.environment.empty()) {
    std::set<std::wstring> given;
    for (const std::string& variable : options.environment) {
      const std::wstring text = Utf8ToPath(variable).native();
      environment += text + L'\0';
      given.insert(text.substr(0, text.find(L'=')));
    }
    const wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* variable = own; *variable != L'\0'; variable += wcslen(variable) + 1) {
      const std::wstring text = variable;
      if (!given.contains(text.substr(0, text.find(L'=', 1)))) environment += text + L'\0';
    }
    FreeEnvironmentStringsW(const_cast<wchar_t*>(own));
    environment += L'\0';
  }

  const std::set<std::filesystem::path> watched_before =
      options.stop_signal != 0 ? FilesBelow(options.cwd) : std::set<std::filesystem::path>{};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION process{};
  Check(
      CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.empty() ? nullptr : environment.data(),
                     options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &process),
      "cannot start maf");
  const Handle process_handle(process.hProcess);
  const Handle thread_handle(process.hThread);
  if (options.stop_signal != 0 &&
      WaitForNewFile(process.hProcess, options.cwd, watched_before, options.keep_source)) {
    TerminateProcess(process.hProcess, kTerminatedStatus);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  Result result;
  result.status = static_cast<int>(status);
  if (options.stdout_file.empty() && !options.stdout_unread_pipe) result.out = ReadBytes(out_path);
  result.err = ReadBytes(err_path);
  return result;
}
#endif

// A path in quotes, as messages name it, with this system's separators.
std::string Quoted(std::filesystem::path path) {
  return "\"" + path.make_preferred().string() + "\"";
}

class MafTest : public ::testing::Test {
 protected:
  // A file of `bytes` at `name` below the test's folder (UTF-8, "/" between
  // folders), and the folders on its way.
  std::filesystem::path File(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = (root_ / Utf8ToPath(name)).make_preferred();
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    return path;
  }

  Result Run(const std::vector<std::string>& args, RunOptions options = {}) {
    if (options.cwd.empty()) options.cwd = root_.path();
    return RunMaf(args, options);
  }

  TempFolder root_;
};

TEST_F(MafTest, PackStoresAbsolutePathsInOrder) {
  const auto a = File("a.txt", "alpha");
  const auto b = File("sub/b.txt", "");
  const auto c = File("c.bin", std::string(1000, '\xC3'));
  const Result r = Run({"pack", "out.MAF", "a.txt", "sub/b.txt", "a.txt", c.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(root_ / "out.MAF"), BuildArchive({{a.string(), "alpha"},
                                                        {b.string(), ""},
                                                        {a.string(), "alpha"},
                                                        {c.string(), std::string(1000, '\xC3')}}));

  // The archive name is used as given; an empty list is a valid archive.
  EXPECT_EQ(Run({"pack", "plain", "-T", "-"}).status, 0);
  EXPECT_EQ(ReadBytes(root_ / "plain"), std::string(4, '\0'));
  EXPECT_EQ(Tree(root_.path()),
            (std::set<std::string>{"a.txt", "sub", "sub/b.txt", "c.bin", "out.MAF", "plain"}));
}

TEST_F(MafTest, PackReadsAListFile) {
  const auto a = File("a.txt", "alpha");
  const auto b = File("sub/b.txt", "beta");
  const auto c = File("c.txt", "gamma");
  File("list.txt", "a.txt\r\n\nsub/b.txt\n" + c.string());
  Result r = Run({"pack", "out.MAF", "c.txt", "-T", "list.txt", "a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "out.MAF"), BuildArchive({{c.string(), "gamma"},
                                                        {a.string(), "alpha"},
                                                        {b.string(), "beta"},
                                                        {c.string(), "gamma"},
                                                        {a.string(), "alpha"}}));

  // A list saved by a Windows editor: a byte-order mark, CR LF line ends.
  File("bom.txt",
       "\xEF\xBB\xBF"
       "a.txt\r\nc.txt\r\n");
  r = Run({"pack", "bom.MAF", "-T", "bom.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "bom.MAF"),
            BuildArchive({{a.string(), "alpha"}, {c.string(), "gamma"}}));

  RunOptions from_stdin;
  from_stdin.input = "sub/b.txt\na.txt\n";
  r = Run({"pack", "stdin.MAF", "-T", "-"}, from_stdin);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "stdin.MAF"),
            BuildArchive({{b.string(), "beta"}, {a.string(), "alpha"}}));
}

// --- Names the code page changes, relative paths, NUL-separated lists -------

using namespace std::string_literals;

// A file name and what packing it in a code page stores and says.
struct NameNoticeCase {
  const char* label;
  std::string file_name;  // bytes on disk
  std::string code_page;
  std::string stored;  // the stored file name, in the code page
  std::string shown;   // how the notice shows the file name, empty for none
  std::string shown_stored;
};

void PrintTo(const NameNoticeCase& c, std::ostream* os) { *os << c.label; }

const NameNoticeCase kNameNotices[] = {
    {"CyrillicFits", "Документ.txt", "1251", "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2.txt", "", ""},
    {"AccentBestFit", "café.txt", "1251", "cafe.txt", "café.txt", "cafe.txt"},
    {"AccentFitsIn1252", "café.txt", "1252", "caf\xE9.txt", "", ""},
    // Bytes that are not UTF-8 are shown escaped, so that two such names
    // can be told apart.
    {"Latin1Bytes", "caf\xE9.txt", "1251", "caf?.txt", "caf\\351.txt", "caf?.txt"},
    {"Japanese", "日本.txt", "1251", "??.txt", "日本.txt", "??.txt"},
    {"JapaneseFitsIn932", "日本.txt", "932", "\x93\xFA\x96\x7B.txt", "", ""},
    // A fullwidth solidus would be a real one by the fallback tables: "?".
    {"FullwidthSolidus",
     "a\xEF\xBC\x8F..\xEF\xBC\x8F"
     "b.txt",
     "1252", "a?..?b.txt", "a／..／b.txt", "a?..?b.txt"},
};

class PackNameNoticeTest : public MafTest, public ::testing::WithParamInterface<NameNoticeCase> {};

TEST_P(PackNameNoticeTest, SaysWhenTheStoredNameIsOtherText) {
  const NameNoticeCase& c = GetParam();
#ifdef _WIN32
  if (Utf16ToUtf8(Utf8ToUtf16(c.file_name)) != c.file_name) {
    GTEST_SKIP() << "a Windows file name is UTF-16 text, never bytes that are not UTF-8";
  }
#endif
  File(c.file_name, "data");
  const std::string folder = root_.path().string() + test::kSeparator;
  const Result r = Run({"pack", "-c", c.code_page, "out.MAF", c.file_name});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "out.MAF"), BuildArchive({{folder + c.stored, "data"}}));
  const std::string code_page_name = c.code_page == "932" ? "shift_jis" : "windows-" + c.code_page;
  EXPECT_EQ(r.err, c.shown.empty()
                       ? ""
                       : "maf: Name \"" + folder + c.shown + "\" stored as \"" + folder +
                             c.shown_stored + "\" in " + code_page_name + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, PackNameNoticeTest, ::testing::ValuesIn(kNameNotices),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MafTest, PackAndAddWarnOfFilesStoredUnderOneName) {
  // Two names the code page stores alike: where names are bytes, two that
  // are not UTF-8 (shown escaped); on Windows, whose names are text, two
  // accented letters of one best fit.
  struct TwinName {
    std::string file;
    std::string shown;
    std::string stored;
  };
#ifdef _WIN32
  const TwinName e_acute{"café.txt", "café.txt", "cafe.txt"};
  const TwinName e_grave{"cafè.txt", "cafè.txt", "cafe.txt"};
#else
  const TwinName e_acute{"caf\xE9.txt", "caf\\351.txt", "caf?.txt"};
  const TwinName e_grave{"caf\xE8.txt", "caf\\350.txt", "caf?.txt"};
#endif
  for (const std::string& name : {e_acute.file, e_grave.file, std::string("日本.txt"),
                                  std::string("中国.txt"), std::string("a.txt")}) {
    File(name, name);
  }
  const std::string folder = root_.path().string() + test::kSeparator;
  Result r = Run({"pack", "out.MAF", e_acute.file, "日本.txt", e_grave.file, "中国.txt", "a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "maf: Name \"" + folder + e_acute.shown + "\" stored as \"" + folder +
                       e_acute.stored +
                       "\" in windows-1251\n"
                       "maf: Name \"" +
                       folder + "日本.txt\" stored as \"" + folder +
                       "??.txt\" in windows-1251\n"
                       "maf: Name \"" +
                       folder + e_grave.shown + "\" stored as \"" + folder + e_grave.stored +
                       "\" in windows-1251\n"
                       "maf: Files \"" +
                       folder + e_acute.shown + "\" and \"" + folder + e_grave.shown +
                       "\" are both stored as \"" + folder + e_acute.stored +
                       "\"\n"
                       "maf: Name \"" +
                       folder + "中国.txt\" stored as \"" + folder +
                       "??.txt\" in windows-1251\n"
                       "maf: Files \"" +
                       folder + "日本.txt\" and \"" + folder + "中国.txt\" are both stored as \"" +
                       folder + "??.txt\"\n");

  // Added again, the same file is one more member of its name, as asked;
  // a name changed into one the archive has is told of.
  r = Run({"add", "out.MAF", "a.txt", "中国.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "maf: Name \"" + folder + "中国.txt\" stored as \"" + folder +
                       "??.txt\" in windows-1251\n"
                       "maf: File \"" +
                       folder + "中国.txt\" stored as \"" + folder +
                       "??.txt\", a name a member of the archive already has\n");
  EXPECT_EQ(test::ReadLe32(ReadBytes(root_ / "out.MAF"), 0), 7u);
}

// ".." in a relative path is resolved before the name is stored, as
// Windows resolves it: through the name, not through a link, so that the
// bytes packed are those of the file the stored name names.
TEST_F(MafTest, PackStoresRelativePathsWithDotsResolved) {
  File("top/up.txt", "top");
  File("top/sub/up.txt", "sub");
  File("elsewhere/up.txt", "elsewhere");
  std::filesystem::create_directories(root_ / "elsewhere/deep");
  const std::string folder = root_.path().string() + test::kSeparator;
  const std::string up = folder + test::Native("top/up.txt");
  Result r = Run({"pack", "out.MAF", "top/sub/../up.txt", "./top/./sub/up.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(root_ / "out.MAF"),
            BuildArchive({{up, "top"}, {folder + test::Native("top/sub/up.txt"), "sub"}}));

  std::filesystem::create_directory(root_ / "out");
  r = Run({"extract", "-p", "out.MAF", "-C", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::filesystem::path extracted = root_ / "out" / root_.path().relative_path();
  EXPECT_EQ(ReadBytes(extracted / "top/up.txt"), "top");
  EXPECT_EQ(ReadBytes(extracted / "top/sub/up.txt"), "sub");

  if (const std::string why = test::NoSymbolicLinks(root_.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::filesystem::create_directory_symlink(root_ / "elsewhere/deep", root_ / "top/link");
  r = Run({"pack", "link.MAF", "top/link/../up.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "link.MAF"), BuildArchive({{up, "top"}}));
}

TEST_F(MafTest, NullSeparatedLists) {
  // Names that a list of lines cannot give: a line feed in one, a carriage
  // return at the end of another. Windows allows neither in a name: there
  // the names are plain.
#ifdef _WIN32
  const std::string b_name = "sub/b c.txt", cr_name = "cr.txt", cr_extracted = "cr.txt";
#else
  const std::string b_name = "sub/b c\n.txt", cr_name = "cr.txt\r", cr_extracted = "cr.txt_";
#endif
  const auto a = File("a.txt", "alpha");
  const auto b = File(b_name, "beta");
  const auto cr = File(cr_name, "carriage");
  File("null.txt", "a.txt\0"s + b_name + "\0\0"s + cr_name + "\0"s);
  Result r = Run({"pack", "out.MAF", "-T", "null.txt", "--null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "out.MAF"),
            BuildArchive({{a.string(), "alpha"}, {b.string(), "beta"}, {cr.string(), "carriage"}}));

  RunOptions from_stdin;
  from_stdin.input = b_name + "\0a.txt"s;
  r = Run({"add", "out.MAF", "--null", "-T", "-"}, from_stdin);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadLe32(ReadBytes(root_ / "out.MAF"), 0), 5u);

  // Members are chosen by NUL-separated lists alike.
  RunOptions members;
  members.input = "#5\0#2\0"s;
  r = Run({"cat", "out.MAF", "--null", "-T", "-"}, members);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "betaalpha");
  std::filesystem::create_directory(root_ / "x");
  File("members.txt", "#1\0#3"s);
  r = Run({"extract", "out.MAF", "-C", "x", "-T", "members.txt", "--null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Tree(root_ / "x"), (std::set<std::string>{"a.txt", cr_extracted}));
  r = Run({"delete", "out.MAF", "--null", "-T", "members.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadLe32(ReadBytes(root_ / "out.MAF"), 0), 3u);
}

// A list written for --null and read by lines would give names with NUL
// bytes in them: refused, naming the list and the line, before anything is
// written.
TEST_F(MafTest, NulInAListOfLinesIsAnError) {
  File("a.txt", "alpha");
  File("test.MAF", BuildArchive({{"a", "alpha"}}));
  File("list.txt", "a.txt\nb.txt\0c.txt\0"s);
  const std::string list = Quoted(root_ / "list.txt");
  const std::string nul_in_2 =
      " has a NUL byte in line 2; a list of names each ended by a NUL byte is read with --null\n";
  RunOptions from_stdin;
  from_stdin.input = "a.txt\0"s;
  const struct {
    std::vector<std::string> args;
    RunOptions options;
    std::string err;
  } cases[] = {
      {{"pack", "out.MAF", "-T", "list.txt"}, {}, "maf: List file " + list + nul_in_2},
      {{"add", "test.MAF", "-T", "list.txt"}, {}, "maf: List file " + list + nul_in_2},
      {{"delete", "test.MAF", "-T", "list.txt"}, {}, "maf: List file " + list + nul_in_2},
      {{"cat", "test.MAF", "-T", "list.txt"}, {}, "maf: List file " + list + nul_in_2},
      {{"pack", "out.MAF", "-T", "-"},
       from_stdin,
       "maf: The list on standard input has a NUL byte in line 1; a list of names each ended "
       "by a NUL byte is read with --null\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args, c.options);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  EXPECT_EQ(ReadBytes(root_ / "test.MAF"), BuildArchive({{"a", "alpha"}}));
  EXPECT_EQ(Tree(root_.path()), (std::set<std::string>{"a.txt", "test.MAF", "list.txt"}));
}

// An archive whose own name is not UTF-8: the JSON stays valid, each byte
// that is not part of well-formed UTF-8 written as \ufffd.
TEST_F(MafTest, ListJsonOfAnArchiveNamedInBytesThatAreNotUtf8) {
#ifdef _WIN32
  GTEST_SKIP()
      << "a Windows file name is UTF-16 text, never bytes that are not UTF-8; the nearest kind, "
         "a name with a lone surrogate, Wine cannot create";
#else
  const struct {
    std::string name;
    std::string json;
  } cases[] = {
      {"caf\xE9.MAF", "caf\\ufffd.MAF"},
      {"\xE9", "\\ufffd"},
      {"cut\xE6\x97.MAF", "cut\\ufffd\\ufffd.MAF"},
      {"over\xC0\xAF.MAF", "over\\ufffd\\ufffd.MAF"},
      {"surrogate\xED\xA0\x80.MAF", "surrogate\\ufffd\\ufffd\\ufffd.MAF"},
      {"beyond\xF4\x90\x80\x80.MAF", "beyond\\ufffd\\ufffd\\ufffd\\ufffd.MAF"},
      {"\x80\xBF日本\"\x01.MAF", "\\ufffd\\ufffd日本\\\"\\u0001.MAF"},
  };
  for (const auto& c : cases) {
    File(c.name, BuildArchive({{"a", "z"}}));
    const Result r = Run({"list", "--json", c.name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "{\"archive\":\"" + c.json +
                         "\",\"code_page\":\"windows-1251\",\"members\":[\n"
                         "{\"position\":1,\"size\":1,\"offset\":284,\"name\":\"a\","
                         "\"display_name\":\"a\"}\n]}\n");
  }
#endif
}

// "maf pack *.doc" that matches one document must not replace it.
TEST_F(MafTest, PackWithoutSourcesTouchesNothing) {
  File("report.doc", "the only copy");
  const Result r = Run({"pack", "report.doc"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ReadBytes(root_ / "report.doc"), "the only copy");
  EXPECT_EQ(Tree(root_.path()), (std::set<std::string>{"report.doc"}));
}

TEST_F(MafTest, ListPrintsSizeTabNameInDirectoryOrder) {
  File("test.MAF", BuildArchive({{"C:\\a.txt", "alpha"},
                                 {"D:\\\xD4\xEE\xF2\xEE\\\xCE\xF2\xF7\xB8\xF2.txt", ""},
                                 {"/x/y", "123"},
                                 {"", "z"},
                                 {"C:\\a.txt", "again"}}));
  Result r = Run({"list", "test.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Backslashes are doubled, so that every name reads back unambiguously.
  EXPECT_EQ(r.out, "5\tC:\\\\a.txt\n0\tD:\\\\Фото\\\\Отчёт.txt\n3\t/x/y\n1\t\n5\tC:\\\\a.txt\n");

  // A name packed from a UTF-8 path comes back as the same UTF-8 text.
  const auto doc = File("Документ №1.txt", "text");
  ASSERT_EQ(Run({"pack", "ru.MAF", doc.string()}).status, 0);
  r = Run({"list", "ru.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "4\t" + test::Listed(doc.string()) + "\n");

  ASSERT_EQ(Run({"pack", "empty.MAF", "-T", "-"}).status, 0);
  r = Run({"list", "empty.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(MafTest, ExtractWritesIntoTheFolderAndNeverOverwrites) {
  File("test.MAF",
       BuildArchive({{"C:\\docs\\a.txt", "alpha"}, {"../b.txt", "beta"}, {"a.txt", "again"}}));
  std::filesystem::create_directory(root_ / "out");
  Result r = Run({"extract", "test.MAF", "-C", "out", "-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, test::Native("out/a.txt\nout/b.txt\nout/a (2).txt\n"));
  EXPECT_EQ(ReadBytes(root_ / "out/a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(root_ / "out/b.txt"), "beta");
  EXPECT_EQ(ReadBytes(root_ / "out/a (2).txt"), "again");

  // Options before the archive; without -v nothing is printed.
  WriteBytes(root_ / "out/a.txt", "the user's own");
  r = Run({"extract", "-C", (root_ / "out").string(), "test.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadBytes(root_ / "out/a.txt"), "the user's own");
  EXPECT_EQ(test::Listing(root_ / "out"),
            (std::set<std::string>{"a.txt", "b.txt", "a (2).txt", "a (3).txt", "b (2).txt",
                                   "a (4).txt"}));

  // Without -C the current folder is the destination.
  std::filesystem::create_directory(root_ / "here");
  RunOptions in_here;
  in_here.cwd = root_ / "here";
  r = Run({"extract", "../test.MAF"}, in_here);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::Listing(root_ / "here"), (std::set<std::string>{"a.txt", "b.txt", "a (2).txt"}));
  EXPECT_FALSE(std::filesystem::exists(root_ / "b.txt"));
}

TEST_F(MafTest, ExtractStopsAtADamagedMember) {
  std::string bytes = BuildArchive({{"C:\\a.txt", "alpha"},
                                    {"C:\\b.txt", "beta"},
                                    {"C:\\c.txt", "gamma"},
                                    {"C:\\d.txt", "delta"}});
  bytes.resize(bytes.size() - 6);  // all of d and the last byte of c
  const auto archive = File("test.MAF", bytes);
  std::filesystem::create_directory(root_ / "out");
  const Result r = Run({"extract", "-v", "test.MAF", "-C", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, test::Native("out/a.txt\nout/b.txt\n"));
  EXPECT_EQ(r.err, "maf: Archive " + Quoted(archive) +
                       " is damaged: member 3 \"C:\\\\c.txt\": its data (bytes 1133 to 1137) lies "
                       "beyond the end of the file, which has 1137 bytes\n");
  EXPECT_EQ(test::Listing(root_ / "out"), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST_F(MafTest, VerifySoundArchive) {
  File("a.txt", "alpha");
  File("b.txt", "");
  ASSERT_EQ(Run({"pack", "out.MAF", "a.txt", "b.txt", "a.txt"}).status, 0);
  Result r = Run({"verify", "out.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "out.MAF: sound, 3 members, 10 bytes of data\n");

  ASSERT_EQ(Run({"pack", "empty.MAF", "-T", "-"}).status, 0);
  r = Run({"verify", "empty.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "empty.MAF: sound, 0 members, 0 bytes of data\n");
}

// Each kind of damage: verify reports every fault, one line each, and
// fails; list prints what the directory holds, then reports the damaged
// members (or the directory cut short) and fails.
TEST_F(MafTest, VerifyAndListReportEveryKindOfDamage) {
  const std::string good = BuildArchive({{"a", "alpha"}, {"b", "beta"}});  // 573 bytes
  const std::string good_listing = "5\ta\n4\tb\n";
  const auto changed = [&](std::size_t position, std::uint32_t value) {
    std::string bytes = good;
    bytes.replace(position, 4, Le32(value));
    return bytes;
  };
  struct Case {
    const char* label;
    std::string bytes;  // "/": a folder; "-": no such file
    std::vector<std::string> verify_faults;
    std::string listing;
    std::vector<std::string> list_faults;
  };
  const std::string dir_cut = "its directory of 2 members needs 564 bytes, but the file has 300";
  const std::string a_negative = "member 1 \"a\": its size is negative (-1)";
  const std::string b_cut =
      "member 2 \"b\": its data (bytes 569 to 572) lies beyond the end of the file, which has 572 "
      "bytes";
  const std::string b_far =
      "member 2 \"b\": its data (bytes 2147483632 to 2147483635) lies beyond the end of the file, "
      "which has 573 bytes";
  const std::string b_over =
      "member 2 \"b\": its data (bytes 564 to 567) overlaps that of member 1 \"a\" (bytes 564 to "
      "568)";
  const std::string b_inside =
      "member 2 \"b\": its data (bytes 0 to 3) lies inside the count and directory (bytes 0 to "
      "563)";
  const Case cases[] = {
      {"Empty", "", {"it is shorter than 4 bytes"}, "", {"it is shorter than 4 bytes"}},
      {"ThreeBytes",
       std::string(3, '\0'),
       {"it is shorter than 4 bytes"},
       "",
       {"it is shorter than 4 bytes"}},
      {"NegativeCount",
       "\xFF\xFF\xFF\xFF",
       {"its member count -1 is negative"},
       "",
       {"its member count -1 is negative"}},
      {"DirectoryCut", good.substr(0, 300), {dir_cut}, "5\ta\n", {dir_cut}},
      {"DataCut", good.substr(0, good.size() - 1), {b_cut}, good_listing, {b_cut}},
      {"NegativeSize",
       changed(4 + 256, 0xFFFFFFFF),
       {a_negative,
        "there is a gap of 5 bytes before the data of member 2 \"b\", which starts at byte 569"},
       "-1\ta\n4\tb\n",
       {a_negative}},
      {"OffsetFarAway", changed(4 + 280 + 260, 0x7FFFFFF0), {b_far}, good_listing, {b_far}},
      {"Overlap",
       changed(4 + 280 + 260, 564),
       {b_over, "4 bytes follow the last member's data"},
       good_listing,
       {b_over}},
      {"DataInTheDirectory",
       changed(4 + 280 + 260, 0),
       {b_inside, "4 bytes follow the last member's data"},
       good_listing,
       {b_inside}},
      // Not what the writer writes, but no member is damaged: list succeeds.
      {"Gap",
       Le32(2) + test::Record("a", 5, 564) + test::Record("b", 4, 570) + "alpha-beta",
       {"there is a gap of 1 byte before the data of member 2 \"b\", which starts at byte 570"},
       good_listing,
       {}},
      {"TrailingBytes", good + "\n", {"1 byte follows the last member's data"}, good_listing, {}},
      {"MegabyteOfZeros",
       std::string(1 << 20, '\0'),
       {"1048572 bytes follow the count and directory"},
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::filesystem::path archive = root_ / (std::string(c.label) + ".MAF");
    WriteBytes(archive, c.bytes);
    const auto lines = [&](const std::vector<std::string>& faults) {
      std::string out;
      for (const std::string& f : faults) {
        out += "maf: Archive " + Quoted(archive) + " is damaged: " + f + "\n";
      }
      return out;
    };
    Result r = Run({"verify", archive.filename().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, lines(c.verify_faults));
    r = Run({"list", archive.filename().string()});
    EXPECT_EQ(r.status, c.list_faults.empty() ? 0 : 1);
    EXPECT_EQ(r.out, c.listing);
    EXPECT_EQ(r.err, lines(c.list_faults));
  }
}

TEST_F(MafTest, VerifyAndListCannotOpen) {
  std::filesystem::create_directory(root_ / "folder.MAF");
  const std::pair<const char*, std::string> cases[] = {
      {"missing.MAF", test::NoSuchFileText()},
      {"folder.MAF", test::IsAFolderText()},
  };
  for (const auto& [name, why] : cases) {
    for (const char* command : {"verify", "list"}) {
      const Result r = Run({command, name});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "maf: Cannot open file " + Quoted(root_ / name) + ". " + why + "\n");
    }
  }
}

// A name can hold anything but a slash on this system, and anything at all
// in an archive: control characters never reach the terminal, and every
// name is one line.
TEST_F(MafTest, NamesAreEscapedWhereverTheyArePrinted) {
  const std::string forged = "innocent.txt\n1337\tid_rsa";
  const std::string colored = "\x1B[31mred\x1B[0m\\x\r";
  File("names.MAF", BuildArchive({{forged, "12345"}, {colored, "xyz"}}));
  Result r = Run({"list", "names.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "5\tinnocent.txt\\n1337\\tid_rsa\n3\t\\e[31mred\\e[0m\\\\x\\r\n");

  // In messages about members.
  std::string cut = BuildArchive({{forged, "12345"}, {colored, "xyz"}});
  cut.pop_back();
  const auto damaged = File("cut.MAF", cut);
  const std::string why = "maf: Archive " + Quoted(damaged) +
                          " is damaged: member 2 \"\\e[31mred\\e[0m\\\\x\\r\": its data (bytes 569 "
                          "to 571) lies beyond the end of the file, which has 571 bytes\n";
  r = Run({"verify", "cut.MAF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, why);
  r = Run({"list", "cut.MAF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "5\tinnocent.txt\\n1337\\tid_rsa\n3\t\\e[31mred\\e[0m\\\\x\\r\n");
  EXPECT_EQ(r.err, why);

  // In messages about files, and in the paths extract -v prints; the
  // files written have safe names (a backslash separates folders there).
  // Windows allows no control character in a file's name: there the folder
  // is plain, and a name typed with one is refused as a name.
#ifdef _WIN32
  const std::string folder = "out", folder_shown = "out";
  const std::string bad_name_text = SystemErrorText(ERROR_INVALID_NAME);
#else
  const std::string folder = "out\n\x1B[2J", folder_shown = "out\\n\\e[2J";
  const std::string bad_name_text = "No such file or directory";
#endif
  std::filesystem::create_directory(root_ / folder);
  r = Run({"extract", "names.MAF", "-C", folder, "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, folder_shown + test::Native("/innocent.txt_1337_id_rsa\n") + folder_shown +
                       test::Native("/x_\n"));
  EXPECT_EQ(test::Listing(root_ / folder),
            (std::set<std::string>{"innocent.txt_1337_id_rsa", "x_"}));
  r = Run({"list", "new\nline.MAF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "maf: Cannot open file \"" + root_.path().string() + test::kSeparator +
                       "new\\nline.MAF\". " + bad_name_text + "\n");
#ifndef _WIN32
  File("sound\t.MAF", BuildArchive({{"a", "alpha"}}));
  r = Run({"verify", "sound\t.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sound\\t.MAF: sound, 1 members, 5 bytes of data\n");
#endif
  r = Run({"unknown\x1B[2J"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "maf: unknown command \"unknown\\e[2J\"\nTry 'maf --help'.\n");
}

// Members that share their data are listed, but not extracted: nothing is
// written.
TEST_F(MafTest, ExtractRefusesAPossibleArchiveBomb) {
  const auto archive =
      File("bomb.MAF", Le32(3) + test::Record("C:\\a.txt", 1000, 844) +
                           test::Record("C:\\b.txt", 1000, 844) +
                           test::Record("C:\\c.txt", 1000, 844) + std::string(1000, 'x'));
  std::filesystem::create_directory(root_ / "out");
  Result r = Run({"extract", "bomb.MAF", "-C", "out", "-v"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "maf: Archive " + Quoted(archive) +
                       " is damaged: member 2 \"C:\\\\b.txt\": its data (bytes 844 to 1843) "
                       "overlaps that of member 1 \"C:\\\\a.txt\" (bytes 844 to 1843), a possible "
                       "archive bomb; nothing was extracted\n");
  EXPECT_TRUE(test::Listing(root_ / "out").empty());
  r = Run({"list", "bomb.MAF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1000\tC:\\\\a.txt\n1000\tC:\\\\b.txt\n1000\tC:\\\\c.txt\n");
}

TEST_F(MafTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"--frobnicate"}, "unknown command \"--frobnicate\""},
      {{"pack"}, "pack needs an archive name"},
      {{"pack", ""}, "pack needs an archive name"},
      {{"pack", "x.MAF", "-T"}, "-T needs a list file"},
      {{"pack", "x.MAF", ""}, "empty file name"},
      // A forgotten archive name, or forgotten files, write nothing.
      {{"pack", "-T", "list.txt"},
       "pack needs an archive name before \"-T\" (write ./-T for an archive of that name)"},
      {{"pack", "x.MAF"}, "pack needs files to pack (or -T LISTFILE)"},
      {{"list"}, "list needs exactly one archive"},
      {{"list", "a.MAF", "b.MAF"}, "list needs exactly one archive"},
      {{"extract"}, "extract needs an archive"},
      {{"extract", "-v"}, "extract needs an archive"},
      // Words after the archive are members; unknown options are refused.
      {{"extract", "a.MAF", "-x"}, "extract: unknown option \"-x\""},
      {{"extract", "a.MAF", "-T"}, "-T needs a list file"},
      {{"list", "-l"}, "list needs exactly one archive"},
      {{"list", "-l", "a.MAF", "b.MAF"}, "list needs exactly one archive"},
      {{"list", "-l", "--json", "a.MAF"}, "list takes -l or --json, not both"},
      {{"cat"}, "cat needs an archive and a member"},
      {{"cat", "a.MAF"}, "cat needs an archive and a member"},
      {{"cat", "a.MAF", "--all"}, "cat: unknown option \"--all\""},
      {{"add"}, "add needs an archive"},
      {{"add", "a.MAF"}, "add needs files to add (or -T LISTFILE)"},
      {{"add", "-T", "list.txt"}, "add needs an archive before \"-T\""},
      {{"add", "a.MAF", ""}, "empty file name"},
      {{"delete", "a.MAF"}, "delete needs an archive and members to delete (or -T LISTFILE)"},
      {{"delete", "a.MAF", "-v", "x"}, "delete: unknown option \"-v\""},
      {{"rename", "a.MAF", "x"}, "rename needs an archive, a member and a new name"},
      {{"rename", "a.MAF", "x", "y", "z"}, "rename needs an archive, a member and a new name"},
      {{"rename", "a.MAF", "x", ""}, "rename needs a new name that is not empty"},
      {{"rename", "a.MAF", "-p", "y"}, "rename: unknown option \"-p\""},
      {{"replace", "a.MAF", "x"}, "replace needs an archive, a member and a file"},
      {{"replace", "a.MAF", "x", "y", "z"}, "replace needs an archive, a member and a file"},
      {{"replace", "a.MAF", "x", ""}, "empty file name"},
      {{"replace", "a.MAF", "-v", "x", "y"}, "replace: unknown option \"-v\""},
      // The code page, for every command.
      {{"list", "a.MAF", "-c"}, "-c needs a code page"},
      {{"--codepage"}, "--codepage needs a code page"},
      {{"-c", "1252"}, "no command given"},
      {{"-c", "utf-8", "list", "a.MAF"},
       "unknown code page \"utf-8\" (1250 to 1258, 866, 874, 932, 936, 949, 950, or a name such "
       "as windows-1252, or auto)"},
      {{"pack", "a.MAF", "--codepage=1249", "x"},
       "unknown code page \"1249\" (1250 to 1258, 866, 874, 932, 936, 949, 950, or a name such "
       "as windows-1252, or auto)"},
      {{"extract", "a.MAF", "-C"}, "-C needs a folder"},
      {{"pack", "x.MAF", "--from"}, "--from needs an archive"},
      {{"pack", "x.MAF", "--from="}, "--from needs an archive"},
      {{"pack", "x.MAF", "a.txt", "--from", "o.zip"}, "pack --from takes no other files"},
      {{"pack", "-", "a.txt"},
       "pack needs an archive name before \"-\" (write ./- for an archive of that name)"},
      // A bad code page is reported first, then the first unknown option or
      // missing value, then what the command lacks.
      {{"list", "--bogus", "a.MAF", "-c", "x"},
       "unknown code page \"x\" (1250 to 1258, 866, 874, 932, 936, 949, 950, or a name such as "
       "windows-1252, or auto)"},
      {{"extract", "a.MAF", "-x", "-T"}, "extract: unknown option \"-x\""},
      {{"cat", "-T"}, "-T needs a list file"},
      {{"verify"}, "verify needs exactly one archive"},
      {{"verify", "a.MAF", "b.MAF"}, "verify needs exactly one archive"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "maf: " + c.message + "\nTry 'maf --help'.\n");
  }
  EXPECT_TRUE(Tree(root_.path()).empty());
}

TEST_F(MafTest, HelpAndVersion) {
  // Code pages are guessed with libuchardet, which is not built for Windows.
#ifdef _WIN32
  const char* kAutoHelp = "\"auto\", guessing\n";
#else
  const char* kAutoHelp = "\"auto\" guesses it from the\n";
#endif
  for (const char* option : {"--help", "-h"}) {
    const Result r = Run({option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("Usage: maf COMMAND ARGUMENTS\n")) << r.out;
    for (const char* line :
         {"maf pack ARCHIVE FILE...", "maf pack ARCHIVE -T LISTFILE", "maf list ARCHIVE",
          "maf extract ARCHIVE [-C DIR] [-v]", "maf verify ARCHIVE", "--help", "--version",
          "maf list -l ARCHIVE", "maf list --json ARCHIVE",
          "maf extract ARCHIVE [-C DIR] [-v] [-p] [MEMBER...] [-T LISTFILE]",
          "maf cat ARCHIVE MEMBER...", "maf add ARCHIVE FILE...", "maf delete ARCHIVE MEMBER...",
          "maf rename ARCHIVE MEMBER NEWNAME", "maf replace ARCHIVE MEMBER FILE", "(--full-paths)",
          "-c CP, --codepage CP", kAutoHelp}) {
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
  }
  const Result r = Run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "maf (Quorvel) " QUORVEL_VERSION "\n");
}

// --- The command line ---------------------------------------------------------

// Every command, and for each the options it names in `maf COMMAND --help`
// besides the common ones (-c, --help and "--").
struct CommandOptions {
  const char* command;
  std::set<std::string> options;
};

const CommandOptions kCommandOptions[] = {
    {"pack", {"-T LISTFILE", "--null", "--from OTHER"}},
    {"list", {"-l", "--json"}},
    {"extract", {"-C DIR", "-v", "-p, --full-paths", "-T LISTFILE", "--null", "--salvage"}},
    {"cat", {"-T LISTFILE", "--null"}},
    {"add", {"-T LISTFILE", "--null"}},
    {"delete", {"-T LISTFILE", "--null"}},
    {"rename", {}},
    {"replace", {}},
    {"verify", {}},
    {"diff", {"-p, --full-paths"}},
    {"mount", {"-p, --full-paths"}},
    {"convert", {"-p, --full-paths"}},
};

// The options a help text names under "Options:": each line that starts
// with two blanks and "-", up to the two blanks after the option.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help.substr(help.find("\nOptions:\n") + 1));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  -")) options.insert(line.substr(2, line.find("  ", 2) - 2));
  }
  return options;
}

// The lines of `maf --help` that describe `command`: its forms, each line
// that starts with "  maf COMMAND " and the lines indented below it.
std::string UsageEntries(const std::string& usage, const std::string& command) {
  std::string entries;
  bool inside = false;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  maf ")) inside = line.starts_with("  maf " + command + " ");
    if (!line.starts_with("    ") && !line.starts_with("  maf ")) inside = false;
    if (inside) entries += line + "\n";
  }
  return entries;
}

TEST_F(MafTest, CommandHelpShowsTheFormsAndOptionsOfTheCommand) {
  const std::string usage = Run({"--help"}).out;
  for (const CommandOptions& c : kCommandOptions) {
    SCOPED_TRACE(c.command);
    const Result r = Run({c.command, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The forms as the usage text shows them, then the options.
    const std::string forms = UsageEntries(usage, c.command);
    ASSERT_FALSE(forms.empty());
    EXPECT_TRUE(r.out.starts_with("Usage:\n" + forms + "\nOptions:\n")) << r.out;
    std::set<std::string> options = c.options;
    options.insert({"-c CP, --codepage CP", "--help", "--"});
    EXPECT_EQ(HelpOptions(r.out), options) << r.out;
    // --help counts wherever it stands before "--", whatever else is there.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-c", "1253", c.command, "t.MAF", "--help"},
          {c.command, "-x", "--help", "--bogus", "t.MAF"}}) {
      const Result again = Run(args);
      EXPECT_EQ(again.status, 0);
      EXPECT_EQ(again.out, r.out);
      EXPECT_EQ(again.err, "");
    }
  }
  EXPECT_TRUE(Tree(root_.path()).empty());
}

TEST_F(MafTest, UnknownOptionsAreUsageErrorsForEveryCommand) {
  for (const CommandOptions& c : kCommandOptions) {
    const std::string command = c.command;
    // An option that another command takes.
    const std::string other = command == "list" ? "-v" : "-l";
    // Options unknown everywhere and flags given a value; first, between
    // operands, last and after the code page.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{command, "-x", "t.MAF", "a.txt"}, "-x"},
        {{command, "t.MAF", "--bogus", "a.txt"}, "--bogus"},
        {{command, "t.MAF", "a.txt", "--full-paths=yes"}, "--full-paths=yes"},
        {{command, "t.MAF", "--json=yes"}, "--json=yes"},
        {{"-c", "1252", command, "t.MAF", other, "a.txt"}, other},
    };
    for (const auto& [args, option] : cases) {
      SCOPED_TRACE(command + " " + option);
      const Result r = Run(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "maf: " + command + ": unknown option \"" + option + "\"\nTry 'maf --help'.\n");
    }
  }
  EXPECT_TRUE(Tree(root_.path()).empty());
}

// A command line and what it leaves: the exit status, standard output and
// error, and the bytes of one file (none checked when `file` is empty).
struct LineCase {
  std::vector<std::string> args;
  int status = 0;
  std::string out = {};
  std::string err = {};
  std::string file = {};  // below the test folder, UTF-8
  std::string bytes = {};
};

TEST_F(MafTest, DoubleDashEndsTheOptionsOfEveryCommand) {
  const std::string archive = BuildArchive({{"C:\\-notes.txt", "notes"}, {"C:\\b.txt", "beta"}});
  const std::string a = (root_ / "a.txt").string();
  const std::string dash_a = (root_ / "-a.txt").string();
  const std::string no_member = "maf: Archive " + Quoted(root_ / "t.MAF") + " has no member ";
  const LineCase cases[] = {
      // Values that begin with "-" are values; after "--" every argument
      // is a member, a file or a new name.
      {{"extract", "t.MAF", "-C", "-out", "--", "-notes.txt"},
       0,
       "",
       "",
       test::Native("-out/-notes.txt"),
       "notes"},
      {{"extract", "t.MAF", "-C", "out", "--", "-v", "b.txt"},
       1,
       "",
       no_member + "\"-v\"\n",
       "out/b.txt",
       "beta"},
      {{"cat", "t.MAF", "--", "-notes.txt"}, 0, "notes"},
      {{"cat", "--", "t.MAF", "--help"}, 1, "", no_member + "\"--help\"\n"},
      {{"delete", "t.MAF", "--", "-notes.txt"},
       0,
       "",
       "",
       "t.MAF",
       BuildArchive({{"C:\\b.txt", "beta"}})},
      {{"rename", "t.MAF", "#2", "--", "-b.txt"},
       0,
       "",
       "",
       "t.MAF",
       BuildArchive({{"C:\\-notes.txt", "notes"}, {"-b.txt", "beta"}})},
      {{"rename", "t.MAF", "--", "-notes.txt", "-c"},
       0,
       "",
       "",
       "t.MAF",
       BuildArchive({{"-c", "notes"}, {"C:\\b.txt", "beta"}})},
      {{"pack", "p.MAF", "--", "-a.txt", "a.txt"},
       0,
       "",
       "",
       "p.MAF",
       BuildArchive({{dash_a, "dash"}, {a, "a"}})},
      {{"pack", "--", "-p.MAF", "-a.txt"}, 0, "", "", "-p.MAF", BuildArchive({{dash_a, "dash"}})},
      {{"add", "t.MAF", "-T", "-list", "--", "-a.txt"},
       0,
       "",
       "",
       "t.MAF",
       BuildArchive(
           {{"C:\\-notes.txt", "notes"}, {"C:\\b.txt", "beta"}, {a, "a"}, {dash_a, "dash"}})},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
    std::filesystem::remove_all(root_.path());
    std::filesystem::create_directories(root_ / "-out");
    std::filesystem::create_directories(root_ / "out");
    File("t.MAF", archive);
    File("a.txt", "a");
    File("-a.txt", "dash");
    File("-list", "a.txt\n");
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (!c.file.empty()) {
      EXPECT_EQ(ReadBytes(root_ / Utf8ToPath(c.file)), c.bytes);
    }
  }
}

TEST_F(MafTest, CodePageOptionStandsAnywhere) {
  // Greek "Αλφα" in windows-1253; "Βήτα" below.
  const std::string alpha = "\xC1\xEB\xF6\xE1.txt";
  const std::string archive = BuildArchive({{"C:\\" + alpha, "greek"}, {"C:\\-c", "dash"}});
  const std::string listed = "5\tC:\\\\Αλφα.txt\n4\tC:\\\\-c\n";
  const LineCase cases[] = {
      {{"-c", "1253", "list", "g.MAF"}, 0, listed},
      {{"list", "g.MAF", "-c", "1253"}, 0, listed},
      {{"--codepage=1251", "list", "g.MAF", "--codepage", "1253"}, 0, listed},
      {{"list", "--codepage=1253", "-l", "g.MAF"},
       0,
       "1\t5\t564\tC:\\\\Αλφα.txt\n2\t4\t569\tC:\\\\-c\n"},
      {{"cat", "g.MAF", "Αλφα.txt", "--codepage", "1253"}, 0, "greek"},
      // After "--", "-c" is a member.
      {{"cat", "-c", "1253", "g.MAF", "--", "-c"}, 0, "dash"},
      // The value of -C is a folder, whatever it is called.
      {{"extract", "g.MAF", "-C", "-c", "-v", "-c", "1253", "Αλφα.txt"},
       0,
       test::Native("-c/Αλφα.txt\n"),
       "",
       "-c/Αλφα.txt",
       "greek"},
      {{"diff", "g.MAF", "same", "-c", "1253"},
       0,
       test::Native("same/Αλφα.txt: identical\nsame/-c: identical\n")},
      {{"verify", "-c", "1253", "g.MAF"}, 0, "g.MAF: sound, 2 members, 9 bytes of data\n"},
      {{"delete", "g.MAF", "Αλφα.txt", "-c", "1253"},
       0,
       "",
       "",
       "g.MAF",
       BuildArchive({{"C:\\-c", "dash"}})},
      {{"rename", "g.MAF", "-c", "1253", "#2", "Βήτα.txt"},
       0,
       "",
       "",
       "g.MAF",
       BuildArchive({{"C:\\" + alpha, "greek"}, {"\xC2\xDE\xF4\xE1.txt", "dash"}})},
      {{"pack", "p.MAF", "Αλφα.txt", "--codepage", "1253"},
       0,
       "",
       "",
       "p.MAF",
       BuildArchive({{root_.path().string() + test::kSeparator + alpha, "new"}})},
      {{"add", "-c", "1253", "g.MAF", "Αλφα.txt"},
       0,
       "",
       "",
       "g.MAF",
       BuildArchive({{"C:\\" + alpha, "greek"},
                     {"C:\\-c", "dash"},
                     {root_.path().string() + test::kSeparator + alpha, "new"}})},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    std::filesystem::remove_all(root_.path());
    std::filesystem::create_directories(root_ / "-c");
    File("g.MAF", archive);
    File("Αλφα.txt", "new");
    File("same/Αλφα.txt", "greek");
    File("same/-c", "dash");
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (!c.file.empty()) {
      EXPECT_EQ(ReadBytes(root_ / Utf8ToPath(c.file)), c.bytes);
    }
  }
}

// Failures: one line "maf: MESSAGE", exit status 1, and the files as they
// were (an existing archive of the name untouched, no temporary files).
TEST_F(MafTest, FailuresPrintOneLineAndChangeNothing) {
  File("a.txt", "alpha");
  std::filesystem::create_directory(root_ / "sub");
  File("out.MAF", "previous archive");
  File("good.MAF", BuildArchive({{"a", "alpha"}}));
  File("big", "");
  std::filesystem::resize_file(root_ / "big", std::uint64_t{2} << 30);
#ifdef _WIN32
  // Windows keeps named pipes in a namespace of their own.
  const std::string pipe = "\\\\.\\pipe\\quorvel-test-" + test::OwnProcessId();
  const HANDLE server = CreateNamedPipeW(Utf8ToPath(pipe).c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const Handle server_closer(server);
#else
  ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0600), 0);
#endif
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"pack", "out.MAF", "a.txt", "missing.txt"},
       (root_ / "missing.txt").string() + ": The specified file was not found"},
      {{"pack", "out.MAF", "sub"},
       Quoted(root_ / "sub") + " is a folder; only files can be packed"},
      {{"pack", "out.MAF", "big"},
       "File " + Quoted(root_ / "big") + " is too large for a MAF archive (2 GiB or more)"},
      {{"pack", "nowhere/out.MAF", "a.txt"},
       "Cannot create file " + Quoted(root_ / "nowhere/out.MAF") + ". " + test::NoSuchPathText()},
      {{"pack", "sub", "a.txt"},
       "Cannot create file " + Quoted(root_ / "sub") + ". " + test::IsAFolderText()},
      {{"pack", "out.MAF", "-T", "missing.lst"},
       "Cannot open file " + Quoted(root_ / "missing.lst") + ". " + test::NoSuchFileText()},
      // A list that cannot be read is not an empty list.
      {{"pack", "out.MAF", "-T", "sub"},
       "Cannot open file " + Quoted(root_ / "sub") + ". " + test::IsAFolderText()},
  // Sources whose size says nothing of their data, refused before
  // anything is written; a named pipe would otherwise hang the pack.
#ifdef _WIN32
      {{"pack", "out.MAF", "a.txt", pipe},
       "File \"" + pipe +
           "\" is a named pipe, not a regular file; only regular files can be packed"},
      {{"pack", "out.MAF", "NUL"},
       "File \"\\\\.\\NUL\" is a device, not a regular file; only regular files can be packed"},
      {{"pack", "out.MAF", "a.txt", "CON"},
       "File \"\\\\.\\CON\" is a device, not a regular file; only regular files can be packed"},
#else
      {{"pack", "out.MAF", "a.txt", "pipe"},
       "File " + Quoted(root_ / "pipe") +
           " is a named pipe, not a regular file; only regular files can be packed"},
      {{"pack", "out.MAF", "/dev/null"},
       "File \"/dev/null\" is a character device, not a regular file; only regular files can "
       "be packed"},
      // A /proc file reports a size of 0 but has data.
      {{"pack", "out.MAF", "a.txt", "/proc/self/status"},
       "File \"/proc/self/status\" changed its size while it was being packed"},
      // A target that is not a regular file is never replaced.
      {{"pack", "pipe", "a.txt"},
       "Cannot create file " + Quoted(root_ / "pipe") + ". It is a named pipe, not a regular file"},
#endif
      {{"list", "missing.MAF"},
       "Cannot open file " + Quoted(root_ / "missing.MAF") + ". " + test::NoSuchFileText()},
      {{"extract", "good.MAF", "-C", "nowhere"},
       "Cannot create file " + Quoted(root_ / "nowhere") + ". " + test::NoSuchPathText()},
      {{"extract", "good.MAF", "-C", "a.txt"},
       "Cannot create file " + Quoted(root_ / "a.txt") + ". " + test::NotAFolderText()},
  };
  const std::set<std::string> before = Tree(root_.path());
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "maf: " + c.message + "\n");
    EXPECT_EQ(Tree(root_.path()), before) << c.message;
    EXPECT_EQ(ReadBytes(root_ / "out.MAF"), "previous archive");
  }
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::is_fifo(root_ / "pipe"));
#endif
}

// How the tests below stop maf while it writes, and the status maf then
// ends with. On POSIX systems: signals, some of which maf catches and some
// it cannot; the status is minus the signal. Windows has no signals: a
// program is ended there by TerminateProcess (as the Task Manager ends
// it), or by Ctrl+C, which maf under Wine hears only as SIGINT does
// (tests/windows/interrupt_check.sh).
#ifdef _WIN32
constexpr int kTerminate = 1;
const std::vector<int> kStopsThatMayBeCaughtOrNot = {kTerminate};
const std::vector<int> kStopsThatMayBeCaught = {kTerminate};
const std::vector<int> kStopsOfAnEdit = {kTerminate};
int StoppedStatus(int) { return kTerminatedStatus; }
#else
const std::vector<int> kStopsThatMayBeCaughtOrNot = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
const std::vector<int> kStopsThatMayBeCaught = {SIGINT, SIGTERM, SIGHUP};
const std::vector<int> kStopsOfAnEdit = {SIGINT, SIGTERM, SIGKILL};
int StoppedStatus(int signal) { return -signal; }
#endif

// A pack or an extraction stopped while it writes leaves no temporary file
// behind, whatever the signal (even one that cannot be caught), and an old
// archive intact.
TEST_F(MafTest, StoppedWorkLeavesNothingBehind) {
  File("out.MAF", "previous archive");
  const auto big = File("big", "");
  std::filesystem::resize_file(big, std::uint64_t{256} << 20);
  const std::set<std::string> before = Tree(root_.path());
  for (const int signal : kStopsThatMayBeCaughtOrNot) {
    RunOptions stop;
    stop.stop_signal = signal;
    stop.keep_source = big;
    const Result r = Run({"pack", "out.MAF", "big"}, stop);
    EXPECT_EQ(Tree(root_.path()), before) << signal;
    if (r.status == 0) {
      // The pack was quicker than the signal: the archive is whole.
      EXPECT_EQ(std::filesystem::file_size(root_ / "out.MAF"), 4u + 280u + (256u << 20));
      WriteBytes(root_ / "out.MAF", "previous archive");
    } else {
      EXPECT_EQ(r.status, StoppedStatus(signal));
      EXPECT_EQ(ReadBytes(root_ / "out.MAF"), "previous archive") << signal;
    }
  }

  ASSERT_EQ(Run({"pack", "big.MAF", "big"}).status, 0);
  std::filesystem::create_directory(root_ / "dest");
  for (const int signal : kStopsThatMayBeCaughtOrNot) {
    RunOptions stop;
    stop.stop_signal = signal;
    stop.keep_source = root_ / "big.MAF";
    const Result r = Run({"extract", "big.MAF", "-C", "dest"}, stop);
    const std::set<std::string> left = Tree(root_ / "dest");
    if (r.status == 0) {
      EXPECT_EQ(left, (std::set<std::string>{"big"}));
      std::filesystem::remove(root_ / "dest" / "big");
    } else {
      EXPECT_EQ(r.status, StoppedStatus(signal));
      EXPECT_TRUE(left.empty()) << signal;
    }
  }
}

// Small members are written under their final names; a stopping signal
// that can be caught removes the one in hand, so every file left is whole.
TEST_F(MafTest, StoppedExtractionOfSmallMembersLeavesOnlyWholeFiles) {
  std::vector<test::Member> members;
  std::map<std::string, std::string> data;
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "m" + std::to_string(i);
    data[name] = std::string(static_cast<std::size_t>(1000 + i), static_cast<char>('a' + i % 26));
    members.push_back({name, data[name]});
  }
  File("small.MAF", BuildArchive(members));
  for (const int signal : kStopsThatMayBeCaught) {
    std::filesystem::remove_all(root_ / "dest");
    std::filesystem::create_directory(root_ / "dest");
    // Extracted into the current folder, so that the signal waits for the
    // first member's file rather than the folder's opening.
    RunOptions stop;
    stop.cwd = root_ / "dest";
    stop.stop_signal = signal;
    const Result r = Run({"extract", (root_ / "small.MAF").string()}, stop);
    if (r.status != 0) {
      EXPECT_EQ(r.status, StoppedStatus(signal));
    }
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "dest")) {
      const std::string name = test::Text(entry.path().filename());
      ASSERT_EQ(data.count(name), 1u) << name;
      EXPECT_TRUE(ReadBytes(entry.path()) == data[name])
          << name << " is not whole after signal " << signal;
      ++left;
    }
    if (r.status == 0) {
      EXPECT_EQ(left, members.size());
    }
  }
}

// Output that cannot be written (a full disk; on Windows, which has no
// device that is always full, a pipe that nobody reads) is a failure, not
// a success with a listing cut short.
TEST_F(MafTest, UnwritableOutputIsAFailure) {
  File("good.MAF", BuildArchive({{"a", "alpha"}}));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "good.MAF"},
                                               {"verify", "good.MAF"},
                                               {"--help"},
                                               {"--version"}}) {
    RunOptions unwritable;
#ifdef _WIN32
    unwritable.stdout_unread_pipe = true;
#else
    unwritable.stdout_file = "/dev/full";
#endif
    const Result r = Run(args, unwritable);
    EXPECT_EQ(r.status, 1) << args[0];
#ifdef _WIN32
    // Windows says the pipe is being closed; Wine, that it has ended.
    EXPECT_TRUE(r.err == "maf: Cannot write to standard output. " + SystemErrorText(ERROR_NO_DATA) +
                             "\n" ||
                r.err == "maf: Cannot write to standard output. " +
                             SystemErrorText(ERROR_BROKEN_PIPE) + "\n")
        << r.err;
#else
    EXPECT_EQ(r.err, "maf: Cannot write to standard output. No space left on device\n");
#endif
  }
}

// extract --salvage takes out every member a damaged archive still holds,
// names each lost one on standard error and fails; on a sound archive it
// is a plain extraction.
TEST_F(MafTest, ExtractSalvageTakesOutWhatIsLeft) {
  std::string bytes = BuildArchive({{"C:\\a.txt", "alpha"},
                                    {"C:\\b.txt", "beta"},
                                    {"D:\\a.txt", "second a"},
                                    {"C:\\c.txt", "gamma"}});
  bytes.resize(bytes.size() - 3);                     // the end of c
  bytes.replace(4 + 280 + 256, 4, Le32(0x7FFFFFFF));  // b's size garbled
  const auto archive = File("cut.MAF", bytes);
  std::filesystem::create_directory(root_ / "out");
  Result r = Run({"extract", "--salvage", "cut.MAF", "-C", "out", "-v"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, test::Native("out/a.txt\nout/a (2).txt\n"));
  const std::string damaged = "maf: Archive " + Quoted(archive) + " is damaged: ";
  EXPECT_EQ(r.err, damaged +
                       "member 2 \"C:\\\\b.txt\": its data (bytes 1129 to 2147484775) lies beyond "
                       "the end of the file, which has 1143 bytes\n" +
                       damaged +
                       "member 4 \"C:\\\\c.txt\": its data (bytes 1141 to 1145) lies beyond the "
                       "end of the file, which has 1143 bytes\nmaf: Recovered 2 of 4 members of " +
                       Quoted(archive) + "\n");
  EXPECT_EQ(ReadBytes(root_ / "out/a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(root_ / "out/a (2).txt"), "second a");
  EXPECT_EQ(test::Listing(root_ / "out"), (std::set<std::string>{"a.txt", "a (2).txt"}));

  // A directory cut short: the missing records are lost members too.
  File("dircut.MAF", BuildArchive({{"a", "alpha"}, {"b", "beta"}, {"c", "gamma"}}).substr(0, 500));
  r = Run({"extract", "dircut.MAF", "--salvage", "-C", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string dircut = "maf: Archive " + Quoted(root_ / "dircut.MAF") + " is damaged: ";
  EXPECT_EQ(r.err,
            dircut + "its directory of 3 members needs 844 bytes, but the file has 500\n" + dircut +
                "member 1 \"a\": its data (bytes 844 to 848) lies beyond the end of the file, "
                "which has 500 bytes\n" +
                dircut + "member 2: its directory record is cut short by the end of the file\n" +
                dircut + "member 3: its directory record lies beyond the end of the file\n" +
                "maf: Recovered 0 of 3 members of " + Quoted(root_ / "dircut.MAF") + "\n");

  File("sound.MAF", BuildArchive({{"C:\\s.txt", "sound"}}));
  std::filesystem::create_directory(root_ / "sound");
  r = Run({"extract", "--salvage", "sound.MAF", "-C", "sound"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(root_ / "sound/s.txt"), "sound");

  r = Run({"extract", "--salvage"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "maf: extract needs an archive\nTry 'maf --help'.\n");
  r = Run({"extract", "--salvage", "sound.MAF", "s.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "maf: extract --salvage takes every member it can; name none\nTry 'maf --help'.\n");
}

// diff prints one line per member and succeeds only when every member is
// identical to its file.
TEST_F(MafTest, DiffComparesWithTheSourcesOrAFolder) {
  const auto a = File("src/a.txt", "alpha");
  const auto b = File("src/b.txt", "beta");
  const auto c = File("src/c.txt", "gamma");
  const auto d = File("src/d.txt", "delta");
  ASSERT_EQ(Run({"pack", "t.MAF", "src/a.txt", "src/b.txt", "src/c.txt", "src/d.txt"}).status, 0);
  Result r = Run({"diff", "t.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, a.string() + ": identical\n" + b.string() + ": identical\n" + c.string() +
                       ": identical\n" + d.string() + ": identical\n");

  WriteBytes(b, "bet!");
  WriteBytes(c, "gam");
  std::filesystem::rename(d, root_ / "src/d.old");
  r = Run({"diff", "t.MAF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, a.string() + ": identical\n" + b.string() + ": differs at offset 3\n" +
                       c.string() + ": of another size: 5 bytes in the archive, 3 on disk\n" +
                       d.string() + ": missing on disk\n");

  // Against a folder: by the names extraction gives.
  std::filesystem::create_directory(root_ / "x");
  ASSERT_EQ(Run({"extract", "t.MAF", "-C", "x"}).status, 0);
  r = Run({"diff", "t.MAF", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, test::Native("x/a.txt: identical\nx/b.txt: identical\nx/c.txt: identical\n"
                                "x/d.txt: identical\n"));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff"}, {"diff", "t.MAF", "x", "y"}}) {
    r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "maf: diff needs an archive and at most one folder\nTry 'maf --help'.\n");
  }
  r = Run({"diff", "missing.MAF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "maf: Cannot open file " + Quoted(root_ / "missing.MAF") + ". " +
                       test::NoSuchFileText() + "\n");
}

#ifndef _WIN32
// A program other than maf run to its end: its exit status and standard
// output.
Result RunProgram(const std::vector<std::string>& args, const std::filesystem::path& out_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> arguments = args;
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  errno = spawned;
  Check(spawned == 0, "posix_spawnp");
  int wait_status = 0;
  Check(waitpid(pid, &wait_status, 0) == pid, "waitpid");
  Result result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
  result.out = ReadBytes(out_file);
  return result;
}

bool IsMountPoint(const std::filesystem::path& folder) {
  struct stat here, above;
  return stat(folder.c_str(), &here) == 0 && stat(folder.parent_path().c_str(), &above) == 0 &&
         here.st_dev != above.st_dev;
}

// Why FUSE cannot be used here, or empty when it can.
std::string FuseUnusable() {
  if (!MAF_HAS_MOUNT) return "this maf is built without FUSE";
  const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  close(fd);
  if (system("command -v fusermount3 >/dev/null 2>&1") != 0) return "fusermount3 is missing";
  return {};
}

// A `maf mount` running in the background; unmounted and ended, whatever
// the test did, when the object goes.
class MountProcess {
 public:
  MountProcess(const std::vector<std::string>& args, const std::filesystem::path& cwd,
               const std::filesystem::path& mountpoint)
      : mountpoint_(mountpoint), err_(cwd / "mount.err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> arguments = {MAF_BINARY, "mount"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, MAF_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    errno = spawned;
    Check(spawned == 0, "posix_spawn");
  }
  ~MountProcess() {
    if (pid_ <= 0) return;
    if (IsMountPoint(mountpoint_)) {
      (void)!system(("fusermount3 -uz '" + mountpoint_.string() + "' 2>/dev/null").c_str());
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // True once the folder is mounted; false when maf ends first or it takes
  // longer than 20 seconds.
  bool WaitMounted() {
    for (int tries = 0; tries < 2000; ++tries) {
      if (IsMountPoint(mountpoint_)) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        pid_ = 0;
        return false;
      }
      usleep(10000);
    }
    return false;
  }

  // maf's exit status once it ends.
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      Check(waitpid(pid_, &status, 0) == pid_, "waitpid");
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      pid_ = 0;
    }
    return exit_status_;
  }

  void Signal(int signal) { kill(pid_, signal); }
  std::string err() const { return ReadBytes(err_); }

 private:
  std::filesystem::path mountpoint_;
  std::filesystem::path err_;
  pid_t pid_ = 0;
  int exit_status_ = -1;
};
#endif

// The archive as a folder: files under the names extraction gives, read by
// other programs in place and at any offset, never written; ended by
// fusermount3 -u or by Ctrl+C.
TEST_F(MafTest, MountShowsMembersAsFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "maf mount needs FUSE, which Windows lacks";
#else
  const std::string unusable = FuseUnusable();
  if (!unusable.empty()) GTEST_SKIP() << "maf mount not tested: " << unusable;
  std::string big(5 << 20, '\0');
  std::mt19937 random(99);
  for (char& c : big) c = static_cast<char>(random());
  const auto big_file = File("src/big.bin", big);
  File("src/a.txt", "alpha");
  File("src/sub/a.txt", "second a");
  File("src/empty", "");
  ASSERT_EQ(Run({"pack", "t.MAF", "src/a.txt", "src/big.bin", "src/sub/a.txt", "src/empty"}).status,
            0);
  const std::filesystem::path mnt = root_ / "mnt";
  std::filesystem::create_directory(mnt);
  {
    MountProcess mount({"t.MAF", "mnt"}, root_.path(), mnt);
    ASSERT_TRUE(mount.WaitMounted()) << mount.err();
    EXPECT_EQ(test::Listing(mnt),
              (std::set<std::string>{"a.txt", "big.bin", "a (2).txt", "empty"}));
    EXPECT_EQ(std::filesystem::file_size(mnt / "big.bin"), big.size());

    Result r = RunProgram(
        {"cat", (mnt / "a.txt").string(), (mnt / "a (2).txt").string(), (mnt / "empty").string()},
        root_ / "cat.out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "alphasecond a");
    r = RunProgram({"cmp", (mnt / "big.bin").string(), big_file.string()}, root_ / "cmp.out");
    EXPECT_EQ(r.status, 0) << r.out;

    // Reads at random offsets and of random lengths, some running past the
    // end, each compared with the member's bytes.
    const int fd = open((mnt / "big.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string buffer(1 << 20, '\0');
    for (int i = 0; i < 300; ++i) {
      const std::size_t offset = random() % (big.size() + 100);
      const std::size_t length = 1 + random() % buffer.size();
      const ssize_t got = pread(fd, buffer.data(), length, static_cast<off_t>(offset));
      const std::size_t expected = offset >= big.size() ? 0 : std::min(length, big.size() - offset);
      ASSERT_EQ(got, static_cast<ssize_t>(expected)) << "at " << offset;
      ASSERT_EQ(buffer.compare(0, expected, big, std::min(offset, big.size()), expected), 0)
          << "at " << offset;
    }
    close(fd);

    // Nothing can be written, created or removed.
    errno = 0;
    EXPECT_LT(open((mnt / "a.txt").c_str(), O_WRONLY), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_LT(open((mnt / "new").c_str(), O_WRONLY | O_CREAT, 0600), 0);
    EXPECT_NE(unlink((mnt / "a.txt").c_str()), 0);

    EXPECT_EQ(RunProgram({"fusermount3", "-u", mnt.string()}, root_ / "umount.out").status, 0);
    EXPECT_EQ(mount.Wait(), 0);
    EXPECT_EQ(mount.err(), "");
    EXPECT_FALSE(IsMountPoint(mnt));
  }
  {
    MountProcess mount({"t.MAF", "mnt"}, root_.path(), mnt);
    ASSERT_TRUE(mount.WaitMounted()) << mount.err();
    mount.Signal(SIGINT);
    EXPECT_EQ(mount.Wait(), 0);
    EXPECT_FALSE(IsMountPoint(mnt));
  }
  // A damaged archive shows what it still holds and says what is lost.
  std::string cut = ReadBytes(root_ / "t.MAF");
  cut.resize(cut.size() - 3);
  const auto damaged = File("cut.MAF", cut);
  {
    MountProcess mount({"cut.MAF", "mnt"}, root_.path(), mnt);
    ASSERT_TRUE(mount.WaitMounted()) << mount.err();
    EXPECT_EQ(test::Listing(mnt), (std::set<std::string>{"a.txt", "big.bin"}));
    EXPECT_EQ(ReadBytes(mnt / "big.bin"), big);
    EXPECT_EQ(RunProgram({"fusermount3", "-u", mnt.string()}, root_ / "umount.out").status, 0);
    EXPECT_EQ(mount.Wait(), 0);
    const std::string prefix = "maf: Archive " + Quoted(damaged) + " is damaged: member ";
    EXPECT_EQ(mount.err(), prefix + "3 \"" + (root_ / "src/sub/a.txt").string() +
                               "\": its data (bytes 5244009 to 5244016) lies beyond the end of the "
                               "file, which has 5244014 bytes\n" +
                               prefix + "4 \"" + (root_ / "src/empty").string() +
                               "\": its data (0 bytes at byte 5244017) lies beyond the end of the "
                               "file, which has 5244014 bytes\n");
  }
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } failures[] = {
      {{"mount", "t.MAF", "nowhere"},
       1,
       "maf: Cannot mount on " + Quoted(root_ / "nowhere") + ". No such file or directory\n"},
      {{"mount", "t.MAF", "t.MAF"},
       1,
       "maf: Cannot mount on " + Quoted(root_ / "t.MAF") + ". Not a directory\n"},
      {{"mount", "missing.MAF", "mnt"},
       1,
       "maf: Cannot open file " + Quoted(root_ / "missing.MAF") + ". No such file or directory\n"},
      {{"mount", "t.MAF"}, 2, "maf: mount needs an archive and a mount point\nTry 'maf --help'.\n"},
  };
  for (const auto& f : failures) {
    const Result r = Run(f.args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.err, f.err);
  }
  EXPECT_FALSE(IsMountPoint(mnt));
#endif
}

// An archive cut short in place while mounted: a read it can no longer
// serve in full is an I/O error, never a short file, and every size stays
// the one the directory gave at mounting.
TEST_F(MafTest, MountedArchiveCutShortGivesIoErrors) {
#ifdef _WIN32
  GTEST_SKIP() << "maf mount needs FUSE, which Windows lacks";
#else
  const std::string unusable = FuseUnusable();
  if (!unusable.empty()) GTEST_SKIP() << "maf mount not tested: " << unusable;
  std::string big(3 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : big) c = static_cast<char>(random());
  File("src/a.txt", "alpha");
  File("src/big.bin", big);
  ASSERT_EQ(Run({"pack", "t.MAF", "src/a.txt", "src/big.bin"}).status, 0);
  const std::filesystem::path mnt = root_ / "mnt";
  std::filesystem::create_directory(mnt);
  MountProcess mount({"t.MAF", "mnt"}, root_.path(), mnt);
  ASSERT_TRUE(mount.WaitMounted()) << mount.err();
  ASSERT_EQ(std::filesystem::file_size(mnt / "big.bin"), big.size());

  // The first mebibyte of big.bin is left.
  const std::uint64_t data_start = 4 + 2 * 280 + 5;
  ASSERT_EQ(truncate((root_ / "t.MAF").c_str(), static_cast<off_t>(data_start + (1 << 20))), 0);

  Result r = RunProgram({"cat", (mnt / "big.bin").string()}, root_ / "cat.out");
  EXPECT_NE(r.status, 0);
  EXPECT_LT(r.out.size(), big.size());
  EXPECT_EQ(r.out, big.substr(0, r.out.size()));
  const int fd = open((mnt / "big.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string buffer(4096, '\0');
  errno = 0;
  EXPECT_EQ(pread(fd, buffer.data(), buffer.size(), 2 << 20), -1);
  EXPECT_EQ(errno, EIO);
  // A read that still lies inside the file is served.
  EXPECT_EQ(pread(fd, buffer.data(), buffer.size(), 4096), static_cast<ssize_t>(buffer.size()));
  EXPECT_EQ(buffer, big.substr(4096, buffer.size()));
  close(fd);
  EXPECT_EQ(std::filesystem::file_size(mnt / "big.bin"), big.size());
  struct stat st;
  ASSERT_EQ(stat((mnt / "big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(big.size()));
  EXPECT_EQ(ReadBytes(mnt / "a.txt"), "alpha");

  EXPECT_EQ(RunProgram({"fusermount3", "-u", mnt.string()}, root_ / "umount.out").status, 0);
  EXPECT_EQ(mount.Wait(), 0);
  EXPECT_EQ(mount.err(), "");
#endif
}

// A maf built without FUSE or libarchive has the commands that need them,
// and they say why they cannot run.
TEST_F(MafTest, CommandsThisBuildLacksSaySo) {
  if (MAF_HAS_MOUNT && MAF_HAS_CONVERT) GTEST_SKIP() << "this maf has mount and convert";
  File("t.MAF", BuildArchive({{"C:\\a.txt", "alpha"}}));
  std::filesystem::create_directory(root_ / "mnt");
  if (!MAF_HAS_MOUNT) {
    const Result r = Run({"mount", "t.MAF", "mnt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mount is not available in this build"), std::string::npos) << r.err;
  }
  if (!MAF_HAS_CONVERT) {
    Result r = Run({"convert", "t.MAF", "out.zip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("convert is not available in this build"), std::string::npos) << r.err;
    r = Run({"pack", "back.MAF", "--from", "out.zip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pack --from is not available in this build"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(root_ / "out.zip"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "back.MAF"));
  }
}

// pack --from reads ZIP names not marked as UTF-8 (as Windows' own zip
// writes them) in the code page -c names, by default in CP437 as the
// format says; a name the archive's code page cannot hold fails the
// command, naming the member, and nothing is written.
TEST_F(MafTest, PackFromZipReadsUnmarkedNamesInTheirCodePage) {
  if (!MAF_HAS_CONVERT) GTEST_SKIP() << "this maf is built without libarchive";
  // "Привет.txt" in cp866, and "æå.txt" in CP437.
  File("oem.zip", test::BuildZip({{"\x8F\xE0\xA8\xA2\xA5\xE2.txt", "privet"}}));
  File("danish.zip", test::BuildZip({{"ok.txt", "ok"}, {"\x91\x86.txt", "danish"}}));

  Result r = Run({"pack", "t.MAF", "--from", "oem.zip", "-c", "866"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(root_ / "t.MAF"), BuildArchive({{"\x8F\xE0\xA8\xA2\xA5\xE2.txt", "privet"}}));
  r = Run({"list", "t.MAF", "-c", "866"});
  EXPECT_EQ(r.out, "6\tПривет.txt\n");

  // The default code page off Windows, windows-1251, has no "æ".
  r = Run({"pack", "d.MAF", "--from", "danish.zip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "maf: Name of member \"æå.txt\" of " + Quoted(root_ / "danish.zip") +
                       " has characters that " + maf::CodePage::Default().Name() +
                       " cannot hold\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "d.MAF"));
}

// convert writes archives that unzip and bsdtar extract to the same bytes,
// under the names extraction gives; pack --from brings them back.
TEST_F(MafTest, ConvertAndPackFromOtherArchives) {
#ifdef _WIN32
  GTEST_SKIP() << "convert and pack --from need libarchive, which is not built for Windows";
#else
  if (!MAF_HAS_CONVERT) GTEST_SKIP() << "this maf is built without libarchive";
  std::string big((1 << 20) + 3, '\0');
  std::mt19937 random(5);
  for (char& c : big) c = static_cast<char>(random());
  File("src/Отчёт №1.txt", "report");
  File("src/big.bin", big);
  File("src/sub/big.bin", "another big.bin");
  File("src/empty", "");
  ASSERT_EQ(
      Run({"pack", "t.MAF", "src/Отчёт №1.txt", "src/big.bin", "src/sub/big.bin", "src/empty"})
          .status,
      0);
  const std::map<std::string, std::string> expected = {{"Отчёт №1.txt", "report"},
                                                       {"big.bin", big},
                                                       {"big (2).bin", "another big.bin"},
                                                       {"empty", ""}};
  const auto extracted = [](const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return files;
  };
  struct Check {
    const char* output;
    std::vector<std::string> extract;  // the tool, run in the folder to extract into
  };
  const Check checks[] = {
      {"out.zip", {"unzip", "-q", "../out.zip"}},
      {"out.zip", {"bsdtar", "-xf", "../out.zip"}},
      {"out.tar", {"tar", "-xf", "../out.tar"}},
      {"out.tar.gz", {"bsdtar", "-xf", "../out.tar.gz"}},
      {"out.tar.xz", {"bsdtar", "-xf", "../out.tar.xz"}},
      {"out.tar.bz2", {"bsdtar", "-xf", "../out.tar.bz2"}},
      {"out.7z", {"bsdtar", "-xf", "../out.7z"}},
  };
  int n = 0;
  for (const Check& c : checks) {
    SCOPED_TRACE(std::string(c.output) + " by " + c.extract[0]);
    Result r = Run({"convert", "t.MAF", c.output});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::filesystem::path into = root_ / ("x" + std::to_string(++n));
    std::filesystem::create_directory(into);
    // A UTF-8 locale, as users have, so that the tools write names as they are.
    std::vector<std::string> command = {"env", "LC_ALL=C.UTF-8",           "sh",
                                        "-c",  "cd \"$0\" && exec \"$@\"", into.string()};
    command.insert(command.end(), c.extract.begin(), c.extract.end());
    r = RunProgram(command, root_ / "tool.out");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(extracted(into), expected);

    // And back: a MAF archive of the same members, in the same order.
    r = Run({"pack", "back.MAF", "--from", c.output});
    ASSERT_EQ(r.status, 0) << r.err;
    // (An empty member is last here, where 7z puts members without data.)
    r = Run({"list", "back.MAF"});
    EXPECT_EQ(r.out, "6\tОтчёт №1.txt\n1048579\tbig.bin\n15\tbig (2).bin\n0\tempty\n");
    const std::filesystem::path again = root_ / ("y" + std::to_string(n));
    std::filesystem::create_directory(again);
    ASSERT_EQ(Run({"extract", "back.MAF", "-C", again.string()}).status, 0);
    EXPECT_EQ(extracted(again), expected);
  }

  // Folders of another archive are left out, its files keep their paths,
  // links are left out with a notice.
  File("tree/dir/sub/a.txt", "alpha");
  File("tree/b.txt", "beta");
  std::filesystem::create_symlink("b.txt", root_ / "tree/link");
  ASSERT_EQ(
      RunProgram({"sh", "-c", "cd \"$0\" && bsdtar -cf ../tree.zip --format zip dir b.txt link",
                  (root_ / "tree").string()},
                 root_ / "tool.out")
          .status,
      0);
  Result r = Run({"pack", "tree.MAF", "--from", "tree.zip"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "maf: Left out \"link\" of " + Quoted(root_ / "tree.zip") +
                       ": it is a symbolic link, not a regular file\n");
  EXPECT_EQ(Run({"list", "tree.MAF"}).out, "5\tdir\\\\sub\\\\a.txt\n4\tb.txt\n");

  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } failures[] = {
      {{"convert", "t.MAF", "out.rar"},
       2,
       "maf: convert cannot tell the format from the name \"out.rar\" (it should end in .zip, "
       ".tar, .tar.gz, .tar.xz, .tar.bz2 or .7z)\nTry 'maf --help'.\n"},
      {{"convert", "t.MAF"},
       2,
       "maf: convert needs an archive and an output file\nTry 'maf --help'.\n"},
      {{"pack", "x.MAF", "--from"}, 2, "maf: --from needs an archive\nTry 'maf --help'.\n"},
      {{"pack", "x.MAF", "--from", "tree.zip", "src/empty"},
       2,
       "maf: pack --from takes no other files\nTry 'maf --help'.\n"},
      {{"pack", "x.MAF", "--from", "t.MAF"},
       1,
       "maf: Archive " + Quoted(root_ / "t.MAF") +
           " cannot be read: Unrecognized archive format\n"},
      {{"convert", "missing.MAF", "x.zip"},
       1,
       "maf: Cannot open file " + Quoted(root_ / "missing.MAF") + ". No such file or directory\n"},
  };
  for (const auto& f : failures) {
    r = Run(f.args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.err, f.err);
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "x.MAF"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "x.zip"));
#endif
}

// --- The helper program: what maf loads, and where it finds the rest -------

#ifndef _WIN32
// The shared libraries the dynamic loader looked for while `r` ran with
// LD_DEBUG=libs, by name ("libc.so.6"): those linked and those opened later
// (dlopen), in maf and in the program it became.
std::set<std::string> LibrariesLookedFor(const Result& r) {
  constexpr std::string_view kFind = "find library=";
  std::set<std::string> names;
  std::istringstream lines(r.err);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(kFind);
    if (at == std::string::npos) continue;
    const std::size_t start = at + kFind.size();
    names.insert(line.substr(start, line.find(' ', start) - start));
  }
  return names;
}

bool HasLibrary(const std::set<std::string>& names, const std::string& library) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.starts_with(library + ".so"); });
}
#endif

// libarchive, FUSE and libuchardet are loaded only by the commands that use
// them: a library loaded costs start-up time in every run.
TEST_F(MafTest, OnlyTheCommandsThatUseThemLoadLibarchiveFuseOrUchardet) {
#ifdef _WIN32
  GTEST_SKIP() << "the libraries loaded are traced by the Linux loader (LD_DEBUG); on Windows maf "
                  "links only the system's";
#else
  File("a.txt", "alpha");
  File("t.MAF", BuildArchive({{"C:\\a.txt", "alpha"}}));
  std::filesystem::create_directory(root_ / "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string loads;  // the one of them the command uses, if any
  };
  std::vector<Case> cases = {
      {{"--version"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"list", "t.MAF"}, 0, ""},
      {{"list", "--json", "t.MAF"}, 0, ""},
      {{"verify", "t.MAF"}, 0, ""},
      {{"extract", "t.MAF", "-C", "x"}, 0, ""},
      {{"cat", "t.MAF", "a.txt"}, 0, ""},
      {{"pack", "p.MAF", "a.txt"}, 0, ""},
      {{"convert", "--help"}, 0, ""},
      {{"list", "-c", "auto", "t.MAF"}, 0, "libuchardet"},
  };
  if (MAF_HAS_CONVERT) cases.push_back({{"convert", "t.MAF", "t.tar"}, 0, "libarchive"});
  if (MAF_HAS_MOUNT) cases.push_back({{"mount", "t.MAF", "nowhere"}, 1, "libfuse3"});
  RunOptions traced;
  traced.environment = {"LD_DEBUG=libs"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const Result r = Run(c.args, traced);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::set<std::string> libraries = LibrariesLookedFor(r);
    // The loader did report: the C library is always looked for.
    ASSERT_TRUE(HasLibrary(libraries, "libc")) << r.err;
    for (const std::string library : {"libarchive", "libfuse3", "libuchardet"}) {
      if (library == c.loads) {
        EXPECT_TRUE(HasLibrary(libraries, library)) << library;
      } else if (c.loads.empty()) {
        EXPECT_FALSE(HasLibrary(libraries, library)) << library;
      }
    }
  }
#endif
}

// maf finds its helper from its own file however it was called: through a
// symbolic link, by a relative name from another folder, from PATH.
TEST_F(MafTest, ConvertAndPackFromWorkHoweverMafIsCalled) {
#ifdef _WIN32
  GTEST_SKIP() << "convert and pack --from need libarchive, which is not built for Windows";
#else
  if (!MAF_HAS_CONVERT) GTEST_SKIP() << "this maf is built without libarchive";
  File("t.MAF", BuildArchive({{"C:\\a.txt", "alpha"}}));
  std::filesystem::create_directories(root_ / "links");
  std::filesystem::create_directories(root_ / "elsewhere");
  std::filesystem::create_symlink(std::filesystem::absolute(MAF_BINARY), root_ / "links/maf");
  const struct {
    const char* label;
    std::vector<std::string> program;
  } ways[] = {
      {"a symbolic link", {(root_ / "links/maf").string()}},
      {"a relative name", {"../links/maf"}},
      {"PATH", {"env", "PATH=" + (root_ / "links").string(), "maf"}},
  };
  int n = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.label);
    RunOptions options;
    options.cwd = root_ / "elsewhere";
    options.program = way.program;
    const std::string output = "out" + std::to_string(++n) + ".tar";
    Result r = Run({"convert", "../t.MAF", output}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = RunProgram({"tar", "-xOf", (root_ / "elsewhere" / output).string(), "a.txt"},
                   root_ / "tool.out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "alpha");
    // Back again; what maf says before it runs the helper is said once.
    const std::string back = "back" + std::to_string(n) + ".MAF";
    r = Run({"pack", "-c", "auto", back, "--from", output}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "maf: Code page of the names in \"" + (root_ / "elsewhere" / output).string() +
                         "\" not clear (detector: no answer); names not marked as UTF-8 read as "
                         "cp437, written as windows-1251\n");
    EXPECT_EQ(Run({"list", "elsewhere/" + back}).out, "5\ta.txt\n");
  }
#endif
}

// Installed, maf finds its helper in the libexec folder by the path from
// its own folder. Where the helper is missing, the commands that need it
// say that they are not available, as in a build without them, and the
// others work.
TEST_F(MafTest, MafRunsItsInstalledHelperOrSaysTheCommandsAreNotAvailable) {
#ifndef MAF_EXTRAS_BINARY
  GTEST_SKIP() << "this build has no helper program";
#else
  const std::filesystem::path bin = root_ / "usr/bin";
  const std::filesystem::path helper = (bin / MAF_EXTRAS_INSTALLED).lexically_normal();
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(helper.parent_path());
  std::filesystem::copy_file(MAF_BINARY, bin / "maf");
  std::filesystem::copy_file(MAF_EXTRAS_BINARY, helper);
  File("t.MAF", BuildArchive({{"C:\\a.txt", "alpha"}}));
  RunOptions installed;
  installed.program = {(bin / "maf").string()};
  if (MAF_HAS_CONVERT) {
    const Result r = Run({"convert", "t.MAF", "t.tar"}, installed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root_ / "t.tar"));
  }

  std::filesystem::remove(helper);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } missing[] = {
      {{"convert", "t.MAF", "u.zip"},
       "maf: convert is not available in this build: it needs libarchive, which this system "
       "lacks\n"},
      {{"pack", "back.MAF", "--from", "u.zip"},
       "maf: pack --from is not available in this build: it needs libarchive, which this "
       "system lacks\n"},
      {{"mount", "t.MAF", "nowhere"},
       "maf: mount is not available in this build: it needs FUSE (libfuse3), which this system "
       "lacks\n"},
  };
  for (const auto& m : missing) {
    const Result r = Run(m.args, installed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, m.err);
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "u.zip"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "back.MAF"));
  EXPECT_EQ(Run({"list", "t.MAF"}, installed).out, "5\tC:\\\\a.txt\n");
#endif
}

// --- Choosing members, cat, list -l and --json -------------------------------

// An archive whose members are chosen in the tests below, in windows-1251.
const std::vector<test::Member> kChoice = {
    {"C:\\docs\\a.txt", "alpha"},
    {"C:\\docs\\b.txt", "beta"},
    {"D:\\pics\\a.jpg", "jpeg"},
    {"C:\\other\\a.txt", "alpha again"},
    {"D:\\\xD4\xEE\xF2\xEE\\\xCB\xE5\xF2\xEE.jpg", "summer"},
    {"/home/u/[1].txt", "brackets"},
};

TEST_F(MafTest, ExtractChoosesMembersByNamePatternAndPosition) {
  File("test.MAF", BuildArchive(kChoice));
  File("list.txt", "\xEF\xBB\xBF#2\r\n\r\nЛето.jpg\n");
  struct Case {
    const char* label;
    std::vector<std::string> members;  // after "extract test.MAF -C out -v"
    std::string input;                 // standard input, for "-T -"
    std::vector<std::string> written;  // in the order written
    std::vector<std::string> missing;  // reported after the others
  };
  const Case cases[] = {
      {"StoredName", {"C:\\docs\\b.txt"}, "", {"b.txt"}, {}},
      {"DisplayNameChoosesEvery", {"a.txt"}, "", {"a.txt", "a (2).txt"}, {}},
      {"Cyrillic", {"Лето.jpg"}, "", {"Лето.jpg"}, {}},
      {"Pattern", {"*.jpg"}, "", {"a.jpg", "Лето.jpg"}, {}},
      {"PatternOnStoredName", {"C:\\docs\\*"}, "", {"a.txt", "b.txt"}, {}},
      {"Positions", {"#5", "#1"}, "", {"a.txt", "Лето.jpg"}, {}},
      {"BracketsExactly", {"[1].txt"}, "", {"[1].txt"}, {}},
      {"DirectoryOrderEachOnce", {"*.jpg", "#3", "b.txt"}, "", {"b.txt", "a.jpg", "Лето.jpg"}, {}},
      {"MissingAfterTheOthers",
       {"nope.txt", "b.txt", "#7", "*.doc"},
       "",
       {"b.txt"},
       {"\"nope.txt\"", "#7", "\"*.doc\""}},
      {"OnlyMissing", {"nope"}, "", {}, {"\"nope\""}},
      // Names are printed as listings print them: backslashes escaped. A
      // name copied from `maf list` chooses its member.
      {"MissingWithBackslashes", {"C:\\no\\pe"}, "", {}, {"\"C:\\\\no\\\\pe\""}},
      {"AsListed", {"C:\\\\docs\\\\b.txt"}, "", {"b.txt"}, {}},
      {"ListFile", {"-T", "list.txt", "a.jpg"}, "", {"b.txt", "a.jpg", "Лето.jpg"}, {}},
      {"ListFromStandardInput", {"-T", "-"}, "#6\nnope\n", {"[1].txt"}, {"\"nope\""}},
      {"EmptyListChoosesNothing", {"-T", "-"}, "", {}, {}},
  };
  const std::string quoted = Quoted(root_ / "test.MAF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(root_ / "out");
    std::filesystem::create_directory(root_ / "out");
    std::vector<std::string> args = {"extract", "test.MAF", "-C", "out", "-v"};
    args.insert(args.end(), c.members.begin(), c.members.end());
    RunOptions options;
    options.input = c.input;
    const Result r = Run(args, options);
    std::string out, err;
    std::set<std::string> files;
    for (const std::string& name : c.written) {
      out += test::Native("out/" + name + "\n");
      files.insert(name);
    }
    for (const std::string& name : c.missing) {
      err += "maf: Archive " + quoted + " has no member " + name + "\n";
    }
    EXPECT_EQ(r.status, c.missing.empty() ? 0 : 1);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(test::Listing(root_ / "out"), files);
    if (files.count("[1].txt")) {
      EXPECT_EQ(ReadBytes(root_ / "out" / "[1].txt"), "brackets");
    }
  }
}

TEST_F(MafTest, CatWritesTheMembersBytesOnly) {
  const std::string binary("\0\r\n\x1A\xFF\r\x0A end", 10);
  File("test.MAF", BuildArchive({{"C:\\bin.dat", binary},
                                 {"C:\\a.txt", "alpha"},
                                 {"C:\\empty", ""},
                                 {"D:\\a.txt", "second"}}));
  struct Case {
    std::vector<std::string> members;
    std::string out;
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {{"bin.dat"}, binary, {}},
      {{"C:\\a.txt"}, "alpha", {}},
      {{"#4"}, "second", {}},
      {{"empty"}, "", {}},
      // Several members: in directory order, each once.
      {{"a.txt"}, "alphasecond", {}},
      {{"#4", "*.dat", "#1"}, binary + "second", {}},
      {{"zzz", "#2"}, "alpha", {"\"zzz\""}},
      {{"#5"}, "", {"#5"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"cat", "test.MAF"};
    args.insert(args.end(), c.members.begin(), c.members.end());
    const Result r = Run(args);
    std::string err;
    for (const std::string& name : c.missing) {
      err += "maf: Archive " + Quoted(root_ / "test.MAF") + " has no member " + name + "\n";
    }
    EXPECT_EQ(r.status, c.missing.empty() ? 0 : 1) << c.members[0];
    EXPECT_EQ(r.out, c.out) << c.members[0];
    EXPECT_EQ(r.err, err) << c.members[0];
  }

  // A member whose data lies beyond the end: an error, and none of its bytes.
  std::string damaged = BuildArchive({{"a", "alpha"}, {"b", "beta"}});
  damaged.pop_back();
  File("damaged.MAF", damaged);
  const Result r = Run({"cat", "damaged.MAF", "a", "b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "alpha");
  EXPECT_TRUE(r.err.starts_with("maf: Archive " + Quoted(root_ / "damaged.MAF") + " is damaged"))
      << r.err;
  EXPECT_EQ(Tree(root_.path()), (std::set<std::string>{"test.MAF", "damaged.MAF"}));
}

TEST_F(MafTest, ListLongAndJson) {
  // The byte windows-1251 leaves undefined: the replacement character, or
  // on Windows the C1 control the system reads it as (test::kUndefinedByteShown).
#ifdef _WIN32
  const std::string kUndefinedByteJson = "\\u0098";
#else
  const std::string kUndefinedByteJson = "\\ufffd";
#endif
  File("test.MAF", BuildArchive({{"C:\\docs\\a.txt", "alpha"},
                                 {"D:\\\xD4\xEE\xF2\xEE\\\"q\" \x98\x01.jpg", ""},
                                 {"/home/u/back\\slash", "xyz"},
                                 {"", "z"}}));
  Result r = Run({"list", "-l", "test.MAF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1\t5\t1124\tC:\\\\docs\\\\a.txt\n"
            "2\t0\t1129\tD:\\\\Фото\\\\\"q\" " +
                test::kUndefinedByteShown +
                "\\001.jpg\n"
                "3\t3\t1129\t/home/u/back\\\\slash\n"
                "4\t1\t1132\t\n");

  r = Run({"list", "test.MAF", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"archive\":\"test.MAF\",\"code_page\":\"windows-1251\",\"members\":[\n"
            "{\"position\":1,\"size\":5,\"offset\":1124,\"name\":\"C:\\\\docs\\\\a.txt\","
            "\"display_name\":\"a.txt\"},\n"
            "{\"position\":2,\"size\":0,\"offset\":1129,"
            "\"name\":\"D:\\\\Фото\\\\\\\"q\\\" " +
                kUndefinedByteJson +
                "\\u0001.jpg\","
                "\"display_name\":\"\\\"q\\\" " +
                kUndefinedByteJson +
                "\\u0001.jpg\"},\n"
                "{\"position\":3,\"size\":3,\"offset\":1129,\"name\":\"/home/u/back\\\\slash\","
                "\"display_name\":\"back\\\\slash\"},\n"
                "{\"position\":4,\"size\":1,\"offset\":1132,\"name\":\"\",\"display_name\":\"\"}\n"
                "]}\n");

  // A damaged member is listed, then reported.
  std::string damaged = BuildArchive({{"C:\\a.txt", "alpha"}, {"C:\\b.txt", "beta"}});
  damaged.pop_back();
  File("damaged.MAF", damaged);
  for (const char* option : {"-l", "--json"}) {
    r = Run({"list", option, "damaged.MAF"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("b.txt"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.starts_with("maf: Archive " + Quoted(root_ / "damaged.MAF") +
                                  " is damaged: member 2 \"C:\\\\b.txt\": its data"))
        << r.err;
  }

  // In another code page, the same bytes are other letters; no members is
  // an empty list.
  File("empty.MAF", std::string(4, '\0'));
  r = Run({"list", "--json", "-c", "cp866", "empty.MAF"});
  EXPECT_EQ(r.out, "{\"archive\":\"empty.MAF\",\"code_page\":\"cp866\",\"members\":[]}\n");
  r = Run({"--codepage", "1252", "list", "-l", "test.MAF"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1)),
            "1\t5\t1124\tC:\\\\docs\\\\a.txt\n2\t0\t1129\tD:\\\\Ôîòî\\\\\"q\" ˜\\001.jpg");
}

TEST_F(MafTest, ExtractFullPaths) {
  File("test.MAF", BuildArchive({{"C:\\docs\\2023\\a.txt", "alpha"},
                                 {"\\\\server\\share\\docs\\b.txt", "beta"},
                                 {"D:\\docs\\..\\..\\c.txt", "gamma"},
                                 {"..\\..\\..\\d.txt", "delta"},
                                 {"C:\\links\\e.txt", "epsilon"},
                                 {"C:\\docs\\2023\\a.txt", "again"},
                                 {"/home/u/f.txt", "phi"}}));
  std::filesystem::create_directories(root_ / "out");
  std::filesystem::create_directory(root_ / "outside");
  // A link to a folder outside is never entered; where links cannot be
  // made, a file stands in the way of the folder alike.
  if (test::NoSymbolicLinks(root_.path()).empty()) {
    std::filesystem::create_directory_symlink("../outside", root_ / "out" / "links");
  } else {
    File("out/links", "a file, not a folder");
  }
  const Result r = Run({"extract", "-p", "test.MAF", "-C", "out", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            test::Native("out/docs/2023/a.txt\nout/docs/b.txt\nout/docs/c.txt\nout/d.txt\n"
                         "out/links (2)/e.txt\nout/docs/2023/a (2).txt\nout/home/u/f.txt\n"));
  EXPECT_EQ(Tree(root_ / "out"),
            (std::set<std::string>{"docs", "docs/2023", "docs/2023/a.txt", "docs/2023/a (2).txt",
                                   "docs/b.txt", "docs/c.txt", "d.txt", "links", "links (2)",
                                   "links (2)/e.txt", "home", "home/u", "home/u/f.txt"}));
  EXPECT_EQ(ReadBytes(root_ / "out/docs/2023/a (2).txt"), "again");
  EXPECT_TRUE(test::Listing(root_ / "outside").empty());

  // The long option, and chosen members only.
  std::filesystem::create_directory(root_ / "out2");
  const Result chosen = Run({"extract", "test.MAF", "--full-paths", "-C", "out2", "b.txt"});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(Tree(root_ / "out2"), (std::set<std::string>{"docs", "docs/b.txt"}));
}

// --- add, delete, rename --------------------------------------------------

TEST_F(MafTest, EditsRewriteTheArchiveInPlace) {
  const auto x = File("x.txt", "new");
  const auto y = File("Φωτο.txt", "photo");
  struct Case {
    const char* label;
    std::vector<std::string> args;  // after the command and "test.MAF"
    std::vector<test::Member> after;
    std::string err;
    int status;
  };
  const std::string quoted = Quoted(root_ / "test.MAF");
  const std::vector<test::Member> m = kChoice;
  const Case cases[] = {
      {"AddOne",
       {"add", "x.txt"},
       {m[0], m[1], m[2], m[3], m[4], m[5], {x.string(), "new"}},
       "",
       0},
      {"AddInCodePage",
       {"add", "-c", "1253", "x.txt", "-T", "list.txt"},
       {m[0], m[1], m[2], m[3], m[4], m[5], {x.string(), "new"}, {y.string() /*1253*/, "photo"}},
       "",
       0},
      {"DeleteByName", {"delete", "b.txt"}, {m[0], m[2], m[3], m[4], m[5]}, "", 0},
      {"DeleteSeveral", {"delete", "a.txt", "#5"}, {m[1], m[2], m[5]}, "", 0},
      {"DeleteByPattern", {"delete", "C:\\*"}, {m[2], m[4], m[5]}, "", 0},
      {"DeleteAll", {"delete", "*"}, {}, "", 0},
      {"DeleteSomeMissing",
       {"delete", "nope", "#1"},
       {m[1], m[2], m[3], m[4], m[5]},
       "maf: Archive " + quoted + " has no member \"nope\"\n",
       1},
      {"DeleteAllMissing",
       {"delete", "nope"},
       m,
       "maf: Archive " + quoted + " has no member \"nope\"\n",
       1},
      {"RenameByName",
       {"rename", "b.txt", "C:\\Отчёт.txt"},
       {m[0], {"C:\\\xCE\xF2\xF7\xB8\xF2.txt", "beta"}, m[2], m[3], m[4], m[5]},
       "",
       0},
      {"RenameByPosition",
       {"rename", "#1", "C:\\Café.txt", "--codepage", "windows-1252"},
       {{"C:\\Caf\xE9.txt", "alpha"}, m[1], m[2], m[3], m[4], m[5]},
       "",
       0},
      {"RenameAmbiguous",
       {"rename", "a.txt", "z"},
       m,
       "maf: \"a.txt\" names 2 members of " + quoted +
           "; name one by its position (#N, as list -l shows it)\n",
       1},
      {"RenameMissing",
       {"rename", "#9", "z"},
       m,
       "maf: Archive " + quoted + " has no member #9\n",
       1},
      {"RenameNotInCodePage",
       {"rename", "#1", "日本.txt"},
       m,
       "maf: Name \"日本.txt\" has characters that windows-1251 cannot hold\n",
       1},
      {"RenameTooLong",
       {"rename", "#1", std::string(256, 'n')},
       m,
       "maf: Name \"" + std::string(256, 'n') + "\" is longer than 255 bytes in windows-1251\n",
       1},
      {"ReplaceByName",
       {"replace", "b.txt", "x.txt"},
       {m[0], {m[1].name, "new"}, m[2], m[3], m[4], m[5]},
       "",
       0},
      {"ReplaceByPosition",
       {"replace", "#6", "x.txt"},
       {m[0], m[1], m[2], m[3], m[4], {m[5].name, "new"}},
       "",
       0},
      {"ReplaceAmbiguous",
       {"replace", "a.txt", "x.txt"},
       m,
       "maf: \"a.txt\" names 2 members of " + quoted +
           "; name one by its position (#N, as list -l shows it)\n",
       1},
      {"ReplaceMissingMember",
       {"replace", "nope", "x.txt"},
       m,
       "maf: Archive " + quoted + " has no member \"nope\"\n",
       1},
      {"ReplaceMissingFile",
       {"replace", "#1", "missing.txt"},
       m,
       "maf: " + (root_ / "missing.txt").string() + ": The specified file was not found\n",
       1},
      {"AddMissingFile",
       {"add", "x.txt", "missing.txt"},
       m,
       "maf: " + (root_ / "missing.txt").string() + ": The specified file was not found\n",
       1},
  };
  File("list.txt", "Φωτο.txt\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    File("test.MAF", BuildArchive(kChoice));
    std::vector<std::string> args = {c.args[0], "test.MAF"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    std::vector<test::Member> after = c.after;
    // The photo's path, written in windows-1253.
    for (test::Member& member : after) {
      if (member.name == y.string()) {
        member.name = root_.path().string() + test::kSeparator + "\xD6\xF9\xF4\xEF.txt";
      }
    }
    EXPECT_EQ(ReadBytes(root_ / "test.MAF"), BuildArchive(after));
    EXPECT_EQ(Tree(root_.path()),
              (std::set<std::string>{"test.MAF", "x.txt", "Φωτο.txt", "list.txt"}));
  }
}

TEST_F(MafTest, EditsFailWithoutTouchingTheArchive) {
  File("test.MAF", BuildArchive(kChoice));
  std::string damaged = BuildArchive(kChoice);
  damaged.pop_back();
  File("damaged.MAF", damaged);
  std::filesystem::create_directory(root_ / "sub");
  struct Case {
    std::vector<std::string> args;
    std::string message_start;
  };
  const Case cases[] = {
      {{"add", "missing.MAF", "test.MAF"},
       "Cannot open file " + Quoted(root_ / "missing.MAF") + ". " + test::NoSuchFileText()},
      {{"add", "test.MAF", "sub"}, Quoted(root_ / "sub") + " is a folder"},
      {{"delete", "sub", "#1"},
       "Cannot open file " + Quoted(root_ / "sub") + ". " + test::IsAFolderText()},
      {{"rename", "damaged.MAF", "#1", "x"},
       "Archive " + Quoted(root_ / "damaged.MAF") + " is damaged"},
      {{"delete", "damaged.MAF", "#1"}, "Archive " + Quoted(root_ / "damaged.MAF") + " is damaged"},
  };
  const std::set<std::string> tree = Tree(root_.path());
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.message_start;
    EXPECT_TRUE(r.err.starts_with("maf: " + c.message_start)) << r.err;
    EXPECT_EQ(Tree(root_.path()), tree);
    EXPECT_EQ(ReadBytes(root_ / "test.MAF"), BuildArchive(kChoice));
    EXPECT_EQ(ReadBytes(root_ / "damaged.MAF"), damaged);
  }
  // The member whose data is missing can still be deleted: the rest is
  // sound.
  const Result r = Run({"delete", "damaged.MAF", "#6"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(root_ / "damaged.MAF"),
            BuildArchive({kChoice[0], kChoice[1], kChoice[2], kChoice[3], kChoice[4]}));
}

// An edit stopped by a signal while it writes leaves the old archive and
// nothing else.
TEST_F(MafTest, StoppedEditLeavesTheOldArchive) {
  const auto big = File("big", "");
  std::filesystem::resize_file(big, std::uint64_t{256} << 20);
  const auto small = File("small", "small");
  ASSERT_EQ(Run({"pack", "big.MAF", "small", "big"}).status, 0);
  std::filesystem::remove(big);
  std::filesystem::remove(small);
  const std::uint64_t size = std::filesystem::file_size(root_ / "big.MAF");
  const std::set<std::string> before = Tree(root_.path());
  for (const int signal : kStopsOfAnEdit) {
    RunOptions stop;
    stop.stop_signal = signal;
    stop.keep_source = root_ / "big.MAF";
    const Result r = Run({"delete", "big.MAF", "#1"}, stop);
    EXPECT_EQ(Tree(root_.path()), before) << signal;
    if (r.status == 0) {
      // Quicker than the signal: the edit is whole.
      EXPECT_EQ(std::filesystem::file_size(root_ / "big.MAF"), size - 280 - 5);
      return;
    }
    EXPECT_EQ(r.status, StoppedStatus(signal));
    EXPECT_EQ(std::filesystem::file_size(root_ / "big.MAF"), size) << signal;
  }
}

// --- Code pages -------------------------------------------------------------

struct CodePageCase {
  const char* option;
  std::string file_name;  // UTF-8, as on disk
  std::string stored;     // the same in the code page
};

TEST_F(MafTest, EveryCodePageRoundTrips) {
  const CodePageCase cases[] = {
      {"1250", "Žluťoučký kůň.txt", "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2.txt"},
      {"windows-1251", "Привет.txt", "\xCF\xF0\xE8\xE2\xE5\xF2.txt"},
      {"cp1252", "Café €.txt", "Caf\xE9 \x80.txt"},
      {"1253", "Αθήνα.txt", "\xC1\xE8\xDE\xED\xE1.txt"},
      {"1254", "Şişli.txt", "\xDEi\xFEli.txt"},
      {"1255", "שלום.txt", "\xF9\xEC\xE5\xED.txt"},
      {"1256", "مرحبا.txt", "\xE3\xD1\xCD\xC8\xC7.txt"},
      {"1257", "Ąžuolas.txt", "\xC0\xFEuolas.txt"},
      {"1258", "Đông.txt", "\xD0\xF4ng.txt"},
      {"cp866", "Привет.txt", "\x8F\xE0\xA8\xA2\xA5\xE2.txt"},
      {"874", "สวัสดี.txt", "\xCA\xC7\xD1\xCA\xB4\xD5.txt"},
      {"shift_jis", "日本語.txt", "\x93\xFA\x96{\x8C\xEA.txt"},
      {"gbk", "中文.txt", "\xD6\xD0\xCE\xC4.txt"},
      {"949", "한국어.txt", "\xC7\xD1\xB1\xB9\xBE\xEE.txt"},
      {"big5", "中文.txt", "\xA4\xA4\xA4\xE5.txt"},
  };
  for (const CodePageCase& c : cases) {
    SCOPED_TRACE(c.option);
    std::filesystem::remove_all(root_.path());
    std::filesystem::create_directories(root_ / "in" / "out");
    const auto source = File("in/" + c.file_name, "data");
    const std::string stored = (root_ / "in").string() + test::kSeparator + c.stored;
    Result r = Run({"pack", "-c", c.option, "x.MAF", source.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(root_ / "x.MAF"), BuildArchive({{stored, "data"}}));
    r = Run({"list", "x.MAF", "--codepage", c.option});
    EXPECT_EQ(r.out, "4\t" + test::Listed(source.string()) + "\n");
    r = Run(
        {"extract", "--codepage=" + std::string(c.option), "x.MAF", "-C", "in/out", c.file_name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(root_ / "in" / "out" / Utf8ToPath(c.file_name)), "data");
    r = Run({"cat", "x.MAF", "-c", c.option, test::Native("*/") + c.file_name});
    EXPECT_EQ(r.out, "data");
  }
}

#ifndef _WIN32
// Listing and checking names of the single-byte code pages decode them
// through tables built into maf: the converter library (ICU, with its large
// data) is loaded only when a name outside ASCII is encoded or a path is
// converted. The dynamic loader's own log tells which libraries a run
// loaded.
TEST_F(MafTest, ConverterLibraryIsLoadedOnlyWhenNamesAreEncoded) {
  const auto source = File("Привет.txt", "data");
  ASSERT_EQ(Run({"pack", "x.MAF", source.string()}).status, 0);
  RunOptions logged;
  logged.environment = {"LD_DEBUG=files"};
  struct Case {
    std::vector<std::string> args;
    bool loads;
  };
  const Case cases[] = {
      {{"--version"}, false},
      {{"list", "x.MAF"}, false},
      {{"list", "-c", "866", "x.MAF"}, false},
      {{"verify", "x.MAF"}, false},
      {{"pack", "y.MAF", source.string()}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const Result r = Run(c.args, logged);
    ASSERT_EQ(r.status, 0) << r.err;
    // The log names the libraries the program starts with, so it is there.
    ASSERT_NE(r.err.find("libstdc++"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libicuuc") != std::string::npos, c.loads);
  }
}
#endif

// Names in messages are read in the code page chosen, as listings are.
TEST_F(MafTest, CodePageReachesMessages) {
  std::string bytes =
      BuildArchive({{"C:\\x.txt", "x"}, {"C:\\\xC1\xE8\xDE\xED\xE1.txt", "athens"}});
  bytes.pop_back();
  File("greek.MAF", bytes);
  const std::string damaged = "maf: Archive " + Quoted(root_ / "greek.MAF") +
                              " is damaged: member 2 \"C:\\\\Αθήνα.txt\": its data";
  std::filesystem::create_directory(root_ / "out");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "-c", "1253", "greek.MAF"},
        {"list", "-c", "1253", "greek.MAF"},
        {"list", "-l", "greek.MAF", "--codepage", "windows-1253"},
        {"extract", "-c", "1253", "greek.MAF", "-C", "out"},
        {"cat", "-c", "1253", "greek.MAF", "#2"},
        {"delete", "-c", "1253", "greek.MAF", "#1"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_TRUE(r.err.starts_with(damaged)) << r.err;
  }
  // Extraction stopped at the damaged member, after the one before it.
  EXPECT_EQ(test::Listing(root_ / "out"), std::set<std::string>{"x.txt"});
  EXPECT_EQ(ReadBytes(root_ / "greek.MAF"), bytes);
}

TEST_F(MafTest, AutoDetectsTheCodePageOfTheNames) {
#ifdef _WIN32
  GTEST_SKIP() << "libuchardet is not built for Windows, where maf does not guess code pages";
#else
  struct Case {
    const char* label;
    std::vector<std::string> stored;
    std::string listed;  // the first name, as listed
    std::string said;    // on standard error
  };
  const Case cases[] = {
      {"Russian",
       {"C:\\\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB\\\xCE\xF2\xF7\xB8\xF2 \xE7\xE0 2023 "
        "\xE3\xEE\xE4.docx",
        "C:\\\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB\\\xC4\xEE\xE3\xEE\xE2\xEE\xF0 "
        "\xE0\xF0\xE5\xED\xE4\xFB.pdf"},
       "C:\\\\Документы\\\\Отчёт за 2023 год.docx",
       "Names in \"%s\" read as windows-1251 (detected)"},
      {"Greek",
       {"C:\\\xB8\xE3\xE3\xF1\xE1\xF6\xE1\\\xC1\xED\xE1\xF6\xEF\xF1\xDC \xF0\xF9\xEB\xDE\xF3"
        "\xE5\xF9\xED.doc",
        "C:\\\xD6\xF9\xF4\xEF\xE3\xF1\xE1\xF6\xDF\xE5\xF2\\\xC4\xE9\xE1\xEA\xEF\xF0\xDD\xF2 "
        "\xF3\xF4\xE7 \xCA\xF1\xDE\xF4\xE7.jpg"},
       "C:\\\\Έγγραφα\\\\Αναφορά πωλήσεων.doc",
       "Names in \"%s\" read as windows-1253 (detected)"},
      {"PlainAscii",
       {"C:\\a.txt"},
       "C:\\\\a.txt",
       "Code page of the names in \"%s\" not clear (detector: ASCII); read as windows-1251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<test::Member> members;
    for (const std::string& name : c.stored) members.push_back({name, "x"});
    File("auto.MAF", BuildArchive(members));
    std::string said = c.said;
    said.replace(said.find("%s"), 2, (root_ / "auto.MAF").string());
    const Result r = Run({"list", "-c", "auto", "auto.MAF"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "1\t" + c.listed);
    EXPECT_EQ(r.err, "maf: " + said + "\n");
  }
  // A new archive has no names to guess from.
  File("a.txt", "a");
  const Result r = Run({"pack", "new.MAF", "a.txt", "-c", "auto"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "maf: No names to detect a code page from; names written as windows-1251\n");
#endif
}

// Four Western names leave the code page a guess: said so, read in the
// likeliest, and the others it may be named for -c.
TEST_F(MafTest, AutoSaysWhenTheCodePageIsAGuess) {
#ifdef _WIN32
  GTEST_SKIP() << "libuchardet is not built for Windows, where maf does not guess code pages";
#endif
  std::vector<test::Member> members;
  for (const std::u16string_view name : {u"Größe", u"café", u"naïve_résumé", u"Ångström"}) {
    members.push_back({maf::EncodeName(name, maf::CodePage(1252)), "x"});
  }
  File("few.MAF", BuildArchive(members));
  const Result r = Run({"list", "-c", "auto", "few.MAF"});
  EXPECT_EQ(r.status, 0);
  const std::string start = "maf: Code page of the names in \"" + (root_ / "few.MAF").string() +
                            "\" not clear (detector: ";
  EXPECT_TRUE(r.err.starts_with(start)) << r.err;
  EXPECT_NE(r.err.find(", a guess; it may also be "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("windows-1252"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(" (name one with -c)\n")) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "1\tGröße");
}

// With -p the commands of this part name members below their stored
// folders, as extract -p writes them, and -c reads names in another code
// page, as everywhere else.
TEST_F(MafTest, FullPathsAndCodePagesInSalvageDiffMountAndConvert) {
  // Greek "Αλφα" in windows-1253, the same bytes as "Àëöá" in windows-1251.
  std::string bytes = BuildArchive({{"C:\\docs\\a.txt", "alpha"},
                                    {"D:\\docs\\a.txt", "second"},
                                    {"C:\\other\\\xC1\xEB\xF6\xE1.txt", "greek"},
                                    {"C:\\cut.txt", "cut"}});
  bytes.pop_back();
  File("t.MAF", bytes);
  const std::set<std::string> tree = {"docs", "docs/a.txt", "docs/a (2).txt", "other",
                                      "other/Αλφα.txt"};

  std::filesystem::create_directory(root_ / "x");
  Result r = Run({"-c", "1253", "extract", "--salvage", "-p", "t.MAF", "-C", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Tree(root_ / "x"), tree);
  EXPECT_EQ(ReadBytes(root_ / "x/docs/a (2).txt"), "second");

  // The damaged member differs; the others are found where extract -p put
  // them.
  r = Run({"diff", "t.MAF", "x", "--codepage", "1253", "--full-paths"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, test::Native("x/docs/a.txt: identical\nx/docs/a (2).txt: identical\n"
                                "x/other/Αλφα.txt: identical\nx/cut.txt: ") +
                       "damaged in the archive (member 4 \"C:\\\\cut.txt\": its data (bytes 1140 "
                       "to 1142) lies beyond the end of the file, which has 1142 bytes)\n");

  // Converting refuses the damaged archive; the whole one converts with
  // its folders.
  if (!MAF_HAS_CONVERT) GTEST_SKIP() << "convert and mount: this maf is built without libarchive";
#ifndef _WIN32
  std::string whole = BuildArchive({{"C:\\docs\\a.txt", "alpha"},
                                    {"D:\\docs\\a.txt", "second"},
                                    {"C:\\other\\\xC1\xEB\xF6\xE1.txt", "greek"}});
  File("whole.MAF", whole);
  r = Run({"convert", "-p", "-c", "1253", "whole.MAF", "out.zip"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::filesystem::create_directory(root_ / "z");
  r = RunProgram({"env", "LC_ALL=C.UTF-8", "bsdtar", "-xf", (root_ / "out.zip").string(), "-C",
                  (root_ / "z").string()},
                 root_ / "tool.out");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Tree(root_ / "z"), tree);
  EXPECT_EQ(Run({"convert", "t.MAF", "cut.zip"}).status, 1);

  const std::string unusable = FuseUnusable();
  if (!unusable.empty()) GTEST_SKIP() << "maf mount -p not tested: " << unusable;
  std::filesystem::create_directory(root_ / "mnt");
  MountProcess mount({"-p", "--codepage=1253", "t.MAF", "mnt"}, root_.path(), root_ / "mnt");
  ASSERT_TRUE(mount.WaitMounted()) << mount.err();
  EXPECT_EQ(Tree(root_ / "mnt"), tree);
  EXPECT_EQ(ReadBytes(root_ / "mnt/other/Αλφα.txt"), "greek");
  EXPECT_EQ(
      RunProgram({"fusermount3", "-u", (root_ / "mnt").string()}, root_ / "umount.out").status, 0);
  EXPECT_EQ(mount.Wait(), 0);
#endif
}

// Each edit of an archive that another editor holds: maf waits a moment,
// then fails in words and leaves the archive as it was.
TEST_F(MafTest, EditsOfAnArchiveAnotherEditorHoldsFailInWords) {
  const auto a = File("a.txt", "alpha");
  const std::string archive_bytes = BuildArchive({{a.string(), "alpha"}});
  const auto archive = File("x.MAF", archive_bytes);
  const std::vector<std::vector<std::string>> commands = {{"add", "x.MAF", "a.txt"},
                                                          {"delete", "x.MAF", "#1"},
                                                          {"rename", "x.MAF", "#1", "b.txt"},
                                                          {"replace", "x.MAF", "#1", "a.txt"}};
  auto held = std::make_unique<test::HeldEditorsLock>(archive);
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const Result r = Run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "maf: Archive \"" + archive.string() +
                         "\" is being changed by another program; try again when it has "
                         "finished\n");
    EXPECT_EQ(ReadBytes(archive), archive_bytes);
    // Readers go on.
    EXPECT_EQ(Run({"list", "x.MAF"}).status, 0);
  }
  held.reset();
  EXPECT_EQ(Run({"delete", "x.MAF", "#1"}).status, 0);
  EXPECT_EQ(ReadBytes(archive), BuildArchive({}));
}

// A temporary file that a killed maf left beside the archive is removed by
// the next edit, which says so on standard error.
TEST_F(MafTest, AnEditRemovesWhatAKilledWriterLeft) {
  const auto a = File("a.txt", "alpha");
  const auto archive = File("x.MAF", BuildArchive({{a.string(), "alpha"}}));
  const auto leftover = File(".x.MAF." + test::EndedProcessId() + ".abcd1234.tmp", "partial");
  const Result r = Run({"delete", "x.MAF", "#1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "maf: Removed \"" + leftover.string() + "\", left behind by an interrupted write\n");
  EXPECT_EQ(Tree(root_.path()), (std::set<std::string>{"a.txt", "x.MAF"}));
}

}  // namespace
}  // namespace maf
