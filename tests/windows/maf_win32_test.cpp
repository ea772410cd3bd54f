// maf on Windows, end to end: the program is started with a UTF-16 command
// line and its output read back as bytes. The path of maf.exe is the first
// argument after GoogleTest's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "win_test_support.h"

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0"
#endif

namespace maf {
namespace {

using wintest::AnsiCodePage;
using wintest::HeldFile;
using wintest::Listing;
using wintest::ReadBytes;
using wintest::TempFolder;
using wintest::Utf16;
using wintest::WidePath;
using wintest::WriteBytes;

std::filesystem::path maf_program;

std::string Text(const std::filesystem::path& path) { return Utf16ToUtf8(PathToUtf16(path)); }

// A stored name as maf list shows it: its backslashes doubled.
std::string Listed(std::string name) {
  for (std::size_t at = 0; (at = name.find('\\', at)) != std::string::npos; at += 2) {
    name.insert(at, 1, '\\');
  }
  return name;
}

// One argument quoted as the C run-time's command-line parser reads it.
std::wstring Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

struct MafRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// Runs maf in `folder` with `args`; standard output and error go to files,
// so that a large output cannot block the program.
MafRun RunMaf(const std::filesystem::path& folder, const std::vector<std::u16string>& args) {
  static int runs = 0;
  const std::filesystem::path out_path = folder / (".out" + std::to_string(++runs));
  const std::filesystem::path err_path = folder / (".err" + std::to_string(runs));
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE out = open(out_path);
  const HANDLE err = open(err_path);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create output files");
  }
  std::wstring command = Quote(maf_program.native());
  for (const std::u16string& arg : args) command += L" " + Quote(WidePath(arg).native());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(maf_program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, folder.c_str(), &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  if (!started)
    throw std::runtime_error("cannot start maf: error " + std::to_string(GetLastError()));
  HandleCloser process_closer(process.hProcess);
  HandleCloser thread_closer(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  MafRun run;
  GetExitCodeProcess(process.hProcess, &run.status);
  run.out = ReadBytes(out_path);
  run.err = ReadBytes(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

class MafTest : public ::testing::Test {
 protected:
  std::filesystem::path Make(std::u16string_view name, std::string_view bytes) {
    const std::filesystem::path path = root_ / name;
    WriteBytes(path, bytes);
    return path;
  }
  MafRun Maf(const std::vector<std::u16string>& args) { return RunMaf(root_.path(), args); }

  TempFolder root_;
};

TEST_F(MafTest, PacksListsAndExtractsUnicodeNames) {
  std::u16string cyrillic_stored;
  std::u16string cyrillic_extracted;
  std::u16string latin_stored;
  if (AnsiCodePage() == 1251) {
    cyrillic_stored = cyrillic_extracted = u"Ёжик в тумане.txt";
    latin_stored = u"cafe.txt";
  } else if (AnsiCodePage() == 1252) {
    cyrillic_stored = u"???? ? ??????.txt";
    cyrillic_extracted = u"____ _ ______.txt";
    latin_stored = u"café.txt";
  } else {
    GTEST_SKIP() << "no expectations for code page " << AnsiCodePage();
  }
  Make(u"Ёжик в тумане.txt", "hedgehog");
  Make(u"café.txt", "au lait");

  const MafRun pack = Maf({u"pack", u"Архив.MAF", u"Ёжик в тумане.txt", u"café.txt"});
  EXPECT_EQ(pack.status, 0u) << pack.err;
  EXPECT_EQ(pack.out + pack.err, "");

  const std::string folder = Text(root_.path()) + "\\";
  const MafRun list = Maf({u"list", u"Архив.MAF"});
  EXPECT_EQ(list.status, 0u) << list.err;
  EXPECT_EQ(list.out, "8\t" + Listed(folder + Utf16ToUtf8(cyrillic_stored)) + "\n7\t" +
                          Listed(folder + Utf16ToUtf8(latin_stored)) + "\n");

  const MafRun verify = Maf({u"verify", u"Архив.MAF"});
  EXPECT_EQ(verify.out, "Архив.MAF: sound, 2 members, 15 bytes of data\n");

  ASSERT_TRUE(std::filesystem::create_directory(root_ / u"папка вывода"));
  const MafRun extract = Maf({u"extract", u"Архив.MAF", u"-C", u"папка вывода", u"-v"});
  EXPECT_EQ(extract.status, 0u) << extract.err;
  const std::string out = "папка вывода\\";
  EXPECT_EQ(extract.out,
            out + Utf16ToUtf8(cyrillic_extracted) + "\n" + out + Utf16ToUtf8(latin_stored) + "\n");
  EXPECT_EQ(ReadBytes(root_ / u"папка вывода" / cyrillic_extracted), "hedgehog");
  EXPECT_EQ(ReadBytes(root_ / u"папка вывода" / latin_stored), "au lait");
}

TEST_F(MafTest, TakesAListFileInUtf8) {
  Make(u"один.txt", "1");
  Make(u"два.txt", "22");
  Make(u"список.txt", "один.txt\r\n\r\nдва.txt\r\n");
  const MafRun pack = Maf({u"pack", u"a.MAF", u"-T", u"список.txt"});
  EXPECT_EQ(pack.status, 0u) << pack.err;
  const std::string bytes = ReadBytes(root_ / u"a.MAF");
  ASSERT_EQ(bytes.size(), 4 + 2 * 280 + 3u);
  EXPECT_EQ(DecodeName(wintest::StoredName(bytes, 0)),
            DecodeName(EncodeName(Utf16(root_ / u"один.txt"))));

  const MafRun missing = Maf({u"pack", u"b.MAF", u"-T", u"нет.txt"});
  EXPECT_EQ(missing.status, 1u);
  EXPECT_EQ(missing.err, "maf: Cannot open file \"" + Text(root_ / u"нет.txt") + "\". " +
                             SystemErrorText(ERROR_FILE_NOT_FOUND) + "\n");
}

TEST_F(MafTest, ReportsFailuresOnOneLineWithTheSystemsNumbers) {
  Make(u"good.txt", "good");
  const std::filesystem::path held = Make(u"занят.txt", "held");
  HeldFile holder(held, 0);
  struct Case {
    const char* label;
    std::vector<std::u16string> args;
    DWORD status;
    std::string err;
  };
  const Case cases[] = {
      {"missing_source",
       {u"pack", u"a.MAF", u"good.txt", u"нет.txt"},
       1,
       "maf: " + Text(root_ / u"нет.txt") + ": The specified file was not found\n"},
      {"source_held_without_sharing",
       {u"pack", u"a.MAF", u"занят.txt"},
       1,
       "maf: " + Text(held) + ": I/O error 32\n"},
      {"missing_archive",
       {u"list", u"нет.MAF"},
       1,
       "maf: Cannot open file \"" + Text(root_ / u"нет.MAF") + "\". " +
           SystemErrorText(ERROR_FILE_NOT_FOUND) + "\n"},
      {"archive_held_without_sharing",
       {u"verify", u"занят.txt"},
       1,
       "maf: Cannot open file \"" + Text(held) + "\". " + SystemErrorText(ERROR_SHARING_VIOLATION) +
           "\n"},
      {"no_command", {}, 2, "maf: no command given\nTry 'maf --help'.\n"},
      {"unknown_command",
       {u"упаковать"},
       2,
       "maf: unknown command \"упаковать\"\nTry 'maf --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const MafRun run = Maf(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Listing(root_.path()), (std::set<std::u16string>{u"good.txt", u"занят.txt"}));
}

TEST_F(MafTest, PrintsItsVersion) {
  const MafRun run = Maf({u"--version"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.out, "maf (Quorvel) " QUORVEL_VERSION "\n");
}

// Under Wine the build hands over a Unix path, which Wine translates.
std::filesystem::path ProgramPath(const char* arg) {
  std::filesystem::path path = arg;
  if (arg[0] == '/') {
    using ToDos = wchar_t*(CDECL*)(const char*);
    const auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
    if (to_dos != nullptr) {
      if (wchar_t* dos = to_dos(arg)) {
        path = dos;
        HeapFree(GetProcessHeap(), 0, dos);
      }
    }
  }
  return std::filesystem::absolute(path);
}

}  // namespace
}  // namespace maf

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [GTEST_OPTIONS] PATH_OF_MAF\n", argv[0]);
    return 2;
  }
  maf::maf_program = maf::ProgramPath(argv[1]);
  return RUN_ALL_TESTS();
}
