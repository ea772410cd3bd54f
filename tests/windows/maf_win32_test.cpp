// maf on Windows, end to end: the program is started with a UTF-16 command
// line and its output read back as bytes. The path of maf.exe is the first
// argument after GoogleTest's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/errors.h"
#include "win_test_support.h"

#ifndef QUORVEL_VERSION
// Only used when the build supplies no version. The macro is joined to the expected text in
// PrintsItsVersion by string-literal concatenation, so it must stay a string literal. Without one,
// that test expects "maf (Quorvel) 0".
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

// Set once in main from the last command-line argument, before any test runs. RunMaf uses it both
// as the program to start and as the first quoted word of the child's command line.
std::filesystem::path maf_program;

// The expected messages and listings are built as UTF-8 strings, so paths are turned into UTF-8
// through UTF-16 before they are joined into them.
std::string Text(const std::filesystem::path& path) { return Utf16ToUtf8(PathToUtf16(path)); }

// A stored name as maf list shows it: its backslashes doubled.
std::string Listed(std::string name) {
  // After a backslash is inserted at `at`, the original backslash sits at at+1, so the search
  // resumes at at+2. For "C:\d\a" the first match is at 2, which gives "C:\\d\a"; the search then
  // resumes at 4 and finds the next backslash at 5.
  for (std::size_t at = 0; (at = name.find('\\', at)) != std::string::npos; at += 2) {
    name.insert(at, 1, '\\');
  }
  return name;
}

// The exit code and the raw bytes of both output streams. Nothing is decoded, so the tests compare
// exact bytes.
struct MafRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// Closes the child's process and thread handles on every way out of RunMaf once the process has
// started. Copying is deleted so each handle is closed exactly once.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// Runs maf in `folder` (or in `working_folder` when given) with `args`;
// standard output and error go to files in `folder`, so that a large
// output cannot block the program.
MafRun RunMaf(const std::filesystem::path& folder, const std::vector<std::u16string>& args,
              const std::filesystem::path& working_folder = {}) {
  // The counter runs across every test in the process, so each run gets its own pair of names such
  // as ".out3" and ".err3".
  static int runs = 0;
  const std::filesystem::path out_path = folder / (".out" + std::to_string(++runs));
  const std::filesystem::path err_path = folder / (".err" + std::to_string(runs));
  // The inherit flag, together with bInheritHandles TRUE in CreateProcessW, is what lets the child
  // write to these two files.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const std::filesystem::path& path) {
    // CREATE_ALWAYS truncates any file already there. FILE_SHARE_READ still allows the files to be
    // read while the handles are open.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE out = open(out_path);
  const HANDLE err = open(err_path);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create output files");
  }
  // CreateProcessW takes one command-line string. The program path is quoted and placed first so
  // that the child sees it as its first argument, and each test argument is quoted and appended
  // after a space.
  std::wstring command = test::QuoteArgument(maf_program.native());
  for (const std::u16string& arg : args) {
    command += L" " + test::QuoteArgument(WidePath(arg).native());
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three std handles below are ignored. Standard input is the test
  // process's own.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Defaults to `folder`. The deep-path test passes a separate working folder so that relative
  // arguments resolve there while the output files stay in `folder`.
  const std::filesystem::path& work = working_folder.empty() ? folder : working_folder;
  // CreateProcessW may write into its command-line buffer, so it gets the string's writable data
  // rather than a constant.
  const BOOL started = CreateProcessW(maf_program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, work.c_str(), &startup, &process);
  // The child holds its own inherited copies, so the parent closes its copies at once. This also
  // happens when the start failed, so the handles are not kept on that path.
  CloseHandle(out);
  CloseHandle(err);
  if (!started)
    throw std::runtime_error("cannot start maf: error " + std::to_string(GetLastError()));
  HandleCloser process_closer(process.hProcess);
  HandleCloser thread_closer(process.hThread);
  // Waits without a limit, so a maf that never exits stalls the test instead of failing it.
  WaitForSingleObject(process.hProcess, INFINITE);
  MafRun run;
  GetExitCodeProcess(process.hProcess, &run.status);
  // The files are read only after the process has exited, so they hold all of its output.
  run.out = ReadBytes(out_path);
  run.err = ReadBytes(err_path);
  // Removing the files keeps later Listing checks limited to the files a test made.
  // ExpectsNoStrayFiles-style assertions such as the one in
  // ReportsFailuresOnOneLineWithTheSystemsNumbers depend on this.
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

// Each test gets a fresh TempFolder in root_. Maf runs the program there, so relative arguments
// such as u"a.txt" name files that Make wrote into root_.
class MafTest : public ::testing::Test {
 protected:
  // Returns the full path so a test can hold the file open or rewrite it later.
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
  // Stored and listed names are absolute, so the expectations begin with the temporary folder and
  // a backslash.
  const std::string folder = Text(root_.path()) + "\\";
  std::string notice;  // of the name the code page changes
  // In windows-1251 the Cyrillic name is stored exactly and é falls back to e. In windows-1252 it
  // is the other way round, and the notice on standard error names the file the code page changed.
  if (AnsiCodePage() == 1251) {
    cyrillic_stored = cyrillic_extracted = u"Ёжик в тумане.txt";
    latin_stored = u"cafe.txt";
    notice = "maf: Name \"" + folder + "café.txt\" stored as \"" + folder +
             "cafe.txt\" in windows-1251\n";
  } else if (AnsiCodePage() == 1252) {
    cyrillic_stored = u"???? ? ??????.txt";
    // "?" cannot appear in a Windows file name. The expected extracted name has "_" where the
    // stored name has "?".
    cyrillic_extracted = u"____ _ ______.txt";
    latin_stored = u"café.txt";
    notice = "maf: Name \"" + folder + "Ёжик в тумане.txt\" stored as \"" + folder +
             "???? ? ??????.txt\" in windows-1252\n";
  } else {
    GTEST_SKIP() << "no expectations for code page " << AnsiCodePage();
  }
  Make(u"Ёжик в тумане.txt", "hedgehog");
  Make(u"café.txt", "au lait");

  const MafRun pack = Maf({u"pack", u"Архив.MAF", u"Ёжик в тумане.txt", u"café.txt"});
  EXPECT_EQ(pack.status, 0u) << pack.err;
  EXPECT_EQ(pack.out, "");
  EXPECT_EQ(pack.err, notice);

  const MafRun list = Maf({u"list", u"Архив.MAF"});
  EXPECT_EQ(list.status, 0u) << list.err;
  // Each line is the size, a tab, then the listed name. "hedgehog" is 8 bytes and "au lait" is 7.
  EXPECT_EQ(list.out, "8\t" + Listed(folder + Utf16ToUtf8(cyrillic_stored)) + "\n7\t" +
                          Listed(folder + Utf16ToUtf8(latin_stored)) + "\n");

  const MafRun verify = Maf({u"verify", u"Архив.MAF"});
  // 15 bytes of data is 8 + 7 from the two members.
  EXPECT_EQ(verify.out, "Архив.MAF: sound, 2 members, 15 bytes of data\n");

  ASSERT_TRUE(std::filesystem::create_directory(root_ / u"папка вывода"));
  // With -v, each extracted file is printed relative to the working folder, prefixed by the -C
  // folder as it was given.
  const MafRun extract = Maf({u"extract", u"Архив.MAF", u"-C", u"папка вывода", u"-v"});
  EXPECT_EQ(extract.status, 0u) << extract.err;
  const std::string out = "папка вывода\\";
  EXPECT_EQ(extract.out,
            out + Utf16ToUtf8(cyrillic_extracted) + "\n" + out + Utf16ToUtf8(latin_stored) + "\n");
  EXPECT_EQ(ReadBytes(root_ / u"папка вывода" / cyrillic_extracted), "hedgehog");
  EXPECT_EQ(ReadBytes(root_ / u"папка вывода" / latin_stored), "au lait");
}

// The list file has a blank line between its two names.
TEST_F(MafTest, TakesAListFileInUtf8) {
  Make(u"один.txt", "1");
  Make(u"два.txt", "22");
  Make(u"список.txt", "один.txt\r\n\r\nдва.txt\r\n");
  const MafRun pack = Maf({u"pack", u"a.MAF", u"-T", u"список.txt"});
  EXPECT_EQ(pack.status, 0u) << pack.err;
  const std::string bytes = ReadBytes(root_ / u"a.MAF");
  // The size counts 4 bytes, 280 per member and the 3 data bytes of "1" and "22". That means
  // exactly two members were stored and the blank line added none.
  ASSERT_EQ(bytes.size(), 4 + 2 * 280 + 3u);
  // Both sides pass through the system code page, so the comparison holds even where that code
  // page cannot hold the Cyrillic letters exactly.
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
  // Keeps занят.txt open for the whole test. Both pack and verify are expected to fail on it with
  // the sharing violation, error 32.
  HeldFile holder(held, 0);
  struct Case {
    const char* label;
    std::vector<std::u16string> args;
    DWORD status;
    std::string err;
  };
  // Usage mistakes end with status 2 and everything else with status 1. The loop below also
  // expects nothing on standard output in every case.
  const Case cases[] = {
      {"missing_source",
       {u"pack", u"a.MAF", u"good.txt", u"нет.txt"},
       1,
       "maf: " + Text(root_ / u"нет.txt") + ": The specified file was not found\n"},
      {"source_held_without_sharing",
       {u"pack", u"a.MAF", u"занят.txt"},
       1,
       "maf: " + Text(held) + ": I/O error 32 (" + SystemErrorText(ERROR_SHARING_VIOLATION) +
           ")\n"},
      {"wildcard_in_a_folder",
       {u"pack", u"a.MAF", u"н*\\a.txt"},
       1,
       "maf: " + Text(root_ / u"н*" / u"a.txt") + ": I/O error 123 (" +
           SystemErrorText(ERROR_INVALID_NAME) + ")\n"},
      {"device_by_reserved_name",
       {u"pack", u"a.MAF", u"good.txt", u"NUL"},
       1,
       "maf: File \"\\\\.\\NUL\" is a device, not a regular file; only regular files can be "
       "packed\n"},
      {"console",
       {u"pack", u"a.MAF", u"CON"},
       1,
       "maf: File \"\\\\.\\CON\" is a device, not a regular file; only regular files can be "
       "packed\n"},
      {"serial_port",
       {u"pack", u"a.MAF", u"COM1"},
       1,
       "maf: File \"\\\\.\\COM1\" is a device, not a regular file; only regular files can be "
       "packed\n"},
      {"device_path",
       {u"pack", u"a.MAF", u"\\\\.\\NUL"},
       1,
       "maf: File \"\\\\.\\NUL\" is a device, not a regular file; only regular files can be "
       "packed\n"},
      {"missing_folder",
       {u"pack", u"a.MAF", u"good.txt", u"нет\\a.txt"},
       1,
       "maf: " + Text(root_ / u"нет" / u"a.txt") + ": The specified path was not found\n"},
      {"pattern_matching_nothing",
       {u"pack", u"a.MAF", u"good.txt", u"*.нет"},
       1,
       "maf: No file matches \"" + Text(root_ / u"*.нет") + "\"\n"},
      {"pattern_in_a_missing_folder",
       {u"pack", u"a.MAF", u"нет\\*.txt"},
       1,
       "maf: " + Text(root_ / u"нет" / u"*.txt") + ": The specified path was not found\n"},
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
  // No failed run may leave a.MAF or anything else behind. This also relies on RunMaf removing its
  // output files.
  EXPECT_EQ(Listing(root_.path()), (std::set<std::u16string>{u"good.txt", u"занят.txt"}));
}

TEST_F(MafTest, ExpandsWildcardsInFileArgumentsInNameOrder) {
  Make(u"b.txt", "b");
  Make(u"a.txt", "a");
  Make(u"C.txt", "C");
  Make(u"notes.doc", "notes");
  // A folder whose name matches *.txt. The expected listing leaves it out.
  ASSERT_TRUE(std::filesystem::create_directory(root_ / u"d.txt"));
  ASSERT_TRUE(std::filesystem::create_directory(root_ / u"sub"));
  Make(u"sub\\x2.dat", "x2");
  Make(u"sub\\x1.dat", "x1");
  // "x?" matches exactly one character, so x10.dat is not packed.
  Make(u"sub\\x10.dat", "x10");

  const MafRun pack = Maf({u"pack", u"w.MAF", u"*.txt", u"sub\\x?.dat", u"notes.doc"});
  EXPECT_EQ(pack.status, 0u) << pack.err;

  const std::string folder = Text(root_.path()) + "\\";
  const MafRun list = Maf({u"list", u"w.MAF"});
  // a, b, C comes out in name order without regard to case. Matches stay grouped by argument, so
  // notes.doc comes last even though it sorts before "sub".
  EXPECT_EQ(list.out,
            "1\t" + Listed(folder + "a.txt") + "\n1\t" + Listed(folder + "b.txt") + "\n1\t" +
                Listed(folder + "C.txt") + "\n2\t" + Listed(folder + "sub\\x1.dat") + "\n2\t" +
                Listed(folder + "sub\\x2.dat") + "\n5\t" + Listed(folder + "notes.doc") + "\n");
}

TEST_F(MafTest, ReadsListFilesAsWindowsWritesThem) {
  std::u16string name;
  if (AnsiCodePage() == 1251) name = u"один.txt";
  if (AnsiCodePage() == 1252) name = u"café.txt";
  if (name.empty()) GTEST_SKIP() << "no name chosen for code page " << AnsiCodePage();
  Make(name, "first");
  Make(u"two.txt", "22");
  const std::u16string text = name + u"\r\ntwo.txt\r\n";
  // The byte-order marks: FF FE for little-endian, FE FF for big-endian.
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  for (const char16_t c : text) {
    // Each UTF-16 unit is split into its two bytes. 'a' (0x0061) becomes 61 00 in little-endian
    // and 00 61 in big-endian.
    utf16le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    utf16be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  }
  struct Case {
    const char* label;
    std::string list;
  };
  // The same two names in five encodings. The "ansi" case writes the first name through the system
  // code page.
  const Case cases[] = {
      {"utf16_little_endian", utf16le},  // Windows PowerShell's ">"
      {"utf16_big_endian", utf16be},    {"utf8_with_mark", "\xEF\xBB\xBF" + Utf16ToUtf8(text)},
      {"utf8", Utf16ToUtf8(text)},      {"ansi", EncodeName(name) + "\r\ntwo.txt\r\n"},
  };
  const std::string folder = Text(root_.path()) + "\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // list.txt is rewritten for each case and l.MAF is packed again. The listing expects exactly
    // two members each time.
    Make(u"list.txt", c.list);
    const MafRun pack = Maf({u"pack", u"l.MAF", u"-T", u"list.txt"});
    EXPECT_EQ(pack.status, 0u) << pack.err;
    const MafRun list = Maf({u"list", u"l.MAF"});
    EXPECT_EQ(list.out, "5\t" + Listed(folder + Utf16ToUtf8(name)) + "\n2\t" +
                            Listed(folder + "two.txt") + "\n");
  }
}

TEST_F(MafTest, NetworkSharesKeepTheirNames) {
  wintest::WineShare share;
  if (!share.available()) GTEST_SKIP() << "no Wine prefix to serve a share from";
  // maf runs in a folder of drive C:, where a share that lost its server
  // would be looked for.
  ASSERT_EQ(Text(root_.path()).substr(0, 3), "C:\\");
  // A folder on drive C: laid out like the share. A share path that lost its server would resolve
  // here, and the final check requires it to hold only its own doc.txt.
  const wintest::RemovedAtEnd decoy{std::filesystem::path(L"C:\\") / share.server()};
  std::filesystem::create_directories(decoy.path / L"share");
  WriteBytes(decoy.path / L"share" / L"doc.txt", "not the one");
  WriteBytes(share / L"doc.txt", "on the share");
  Make(u"local.txt", "local");
  const std::u16string server = Utf16(share.server());
  const std::string unc = Text(share.root());

  // The archive itself goes to the share's top folder.
  const std::u16string archive = u"\\\\" + server + u"\\share\\unc.MAF";
  const MafRun pack = Maf({u"pack", archive, u"\\\\" + server + u"\\share\\doc.txt",
                           u"\\\\?\\" + Utf16(root_ / u"local.txt"),
                           u"\\\\?\\UNC\\" + server + u"\\share\\doc.txt"});
  EXPECT_EQ(pack.status, 0u) << pack.err;
  const MafRun list = Maf({u"list", archive});
  // 12 is the length of "on the share". The decoy's "not the one" is 11, so a member read from the
  // decoy would show up here.
  EXPECT_EQ(list.out, "12\t" + Listed(unc + "\\doc.txt") + "\n5\t" +
                          Listed(Text(root_ / u"local.txt")) + "\n12\t" +
                          Listed(unc + "\\doc.txt") + "\n");

  const MafRun missing = Maf({u"pack", u"x.MAF", u"\\\\" + server + u"\\share\\нет.txt"});
  EXPECT_EQ(missing.status, 1u);
  EXPECT_EQ(missing.err, "maf: " + unc + "\\нет.txt: The specified file was not found\n");

  // Into a folder of the share, with a member name that makes the path long.
  const std::u16string out_folder(60, u'o');
  ASSERT_TRUE(std::filesystem::create_directory(share / WidePath(out_folder)));
  // 190 letters plus ".txt" is 194 units. Joined to the share path and the 60-unit folder, this
  // goes past MAX_PATH.
  const std::string name = std::string(190, 'n') + ".txt";
  // The member is stored under another machine's absolute path. The expected output shows only its
  // last component placed under the -C folder.
  Make(u"long.MAF", wintest::BuildArchive({{"C:\\x\\" + name, "far away"}}));
  const std::u16string out = u"\\\\" + server + u"\\share\\" + out_folder;
  const MafRun extract = Maf({u"extract", u"long.MAF", u"-C", out, u"-v"});
  EXPECT_EQ(extract.status, 0u) << extract.err;
  EXPECT_EQ(extract.out, Utf16ToUtf8(out) + "\\" + name + "\n");
  EXPECT_EQ(ReadBytes(WidePath(out + u"\\" + Utf8ToUtf16(name))), "far away");
  EXPECT_EQ(Listing(decoy.path / L"share"), (std::set<std::u16string>{u"doc.txt"}));
}

TEST_F(MafTest, DeclaresItselfLongPathAwareAndWorksInDeepFolders) {
  // Loading as a data file and image resource gives access to the manifest without running any of
  // maf's code.
  const HMODULE program = LoadLibraryExW(maf_program.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << GetLastError();
  const HRSRC resource =
      FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(resource, nullptr);
  const std::string manifest(
      static_cast<const char*>(LockResource(LoadResource(program, resource))),
      SizeofResource(program, resource));
  FreeLibrary(program);
  EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                          "WindowsSettings\">true</longPathAware>"),
            std::string::npos)
      << manifest;
  // Stored names are in the ANSI code page the system has.
  EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);

  // A folder just short of the limit, so that every path in it is beyond.
  const std::size_t room = MAX_PATH - 12 - 2 - root_.path().native().size();
  const std::filesystem::path deep =
      root_.path() / std::wstring(room / 2, L'д') / std::wstring(room - room / 2 - 1, L'э');
  wintest::MakeDeepFolder(deep);
  const std::filesystem::path extended = L"\\\\?\\" + deep.native();
  WriteBytes(extended / L"source.txt", "deep down");
  ASSERT_TRUE(CreateDirectoryW((extended / L"out").c_str(), nullptr));

  // maf runs with the deep folder as its working folder and gets only relative names. Any limit on
  // path length would surface here.
  const MafRun pack = RunMaf(root_.path(), {u"pack", u"a.MAF", u"source.txt"}, deep);
  EXPECT_EQ(pack.status, 0u) << pack.err;
  const MafRun extract = RunMaf(root_.path(), {u"extract", u"..\\a.MAF"}, deep / L"out");
  EXPECT_EQ(extract.status, 0u) << extract.err;
  EXPECT_EQ(ReadBytes(extended / L"out" / L"source.txt"), "deep down");
  EXPECT_EQ(Listing(extended), (std::set<std::u16string>{u"a.MAF", u"out", u"source.txt"}));
}

// diff finds members at the Windows paths they were packed from, salvage
// takes out what a cut archive still holds, and the commands that need FUSE
// or libarchive say that this build has neither.
TEST_F(MafTest, DiffSalvageAndWhatThisBuildLacks) {
  Make(u"a.txt", "alpha");
  const std::filesystem::path b = Make(u"b.txt", "beta");
  ASSERT_EQ(Maf({u"pack", u"t.MAF", u"a.txt", u"b.txt"}).status, 0u);
  const std::string folder = Text(root_.path()) + "\\";
  MafRun run = Maf({u"diff", u"t.MAF"});
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.out, folder + "a.txt: identical\n" + folder + "b.txt: identical\n");

  // Only the last letter changes. Counting from 0, "beta" and "bete" differ at offset 3, so diff
  // exits with 1.
  WriteBytes(b, "bete");
  run = Maf({u"diff", u"t.MAF"});
  EXPECT_EQ(run.status, 1u);
  EXPECT_EQ(run.out, folder + "a.txt: identical\n" + folder + "b.txt: differs at offset 3\n");

  std::string cut = ReadBytes(root_ / u"t.MAF");
  // The dropped last byte lies in b.txt's data, which is stored last. Salvage is expected to
  // recover only a.txt and still exit with 1.
  cut.pop_back();
  WriteBytes(root_ / u"cut.MAF", cut);
  ASSERT_TRUE(std::filesystem::create_directory(root_ / u"out"));
  run = Maf({u"extract", u"--salvage", u"cut.MAF", u"-C", u"out"});
  EXPECT_EQ(run.status, 1u);
  EXPECT_EQ(Listing(root_ / u"out"), (std::set<std::u16string>{u"a.txt"}));
  EXPECT_EQ(ReadBytes(root_ / u"out" / u"a.txt"), "alpha");

  run = Maf({u"mount", u"t.MAF", u"out"});
  EXPECT_EQ(run.status, 1u);
  EXPECT_EQ(run.err,
            "maf: mount is not available in this build: it needs FUSE (libfuse3), which this "
            "system lacks\n");
  run = Maf({u"convert", u"t.MAF", u"t.zip"});
  EXPECT_EQ(run.status, 1u);
  EXPECT_EQ(run.err,
            "maf: convert is not available in this build: it needs libarchive, which this "
            "system lacks\n");
  // A convert that is not available must not leave even an empty output file.
  EXPECT_FALSE(std::filesystem::exists(root_ / u"t.zip"));
}

// A fullwidth backslash or colon is stored as "?", never as a separator or
// a drive's colon, and maf says so.
TEST_F(MafTest, FullwidthSeparatorsAreNotStoredAsSeparators) {
  if (AnsiCodePage() != 1251 && AnsiCodePage() != 1252) {
    GTEST_SKIP() << "no expectations for code page " << AnsiCodePage();
  }
  Make(u"a\uFF3C..\uFF3Cb.txt", "slashes");
  Make(u"c\uFF1Ad.txt", "colon");
  const std::string folder = Text(root_.path()) + "\\";
  const std::string code_page = "windows-" + std::to_string(AnsiCodePage());
  MafRun run = Maf({u"pack", u"t.MAF", u"a\uFF3C..\uFF3Cb.txt", u"c\uFF1Ad.txt"});
  EXPECT_EQ(run.status, 0u) << run.err;
  // Each notice quotes the original name in UTF-8, fullwidth characters included, and the stored
  // name with "?" in their place.
  EXPECT_EQ(run.err, "maf: Name \"" + folder + "a＼..＼b.txt\" stored as \"" + folder +
                         "a?..?b.txt\" in " + code_page + "\n" + "maf: Name \"" + folder +
                         "c：d.txt\" stored as \"" + folder + "c?d.txt\" in " + code_page + "\n");
  run = Maf({u"list", u"t.MAF"});
  // 7 and 5 are the lengths of "slashes" and "colon".
  EXPECT_EQ(run.out,
            "7\t" + Listed(folder + "a?..?b.txt") + "\n5\t" + Listed(folder + "c?d.txt") + "\n");
}

// Members whose names differ only in case are extracted beside each other
// under numbered names, and diff compares each with its own file.
TEST_F(MafTest, DiffFindsMembersExtractedUnderNamesThatDifferInCase) {
  std::filesystem::create_directory(root_ / u"x");
  std::filesystem::create_directory(root_ / u"y");
  // Different folders, names that differ only in case. Extraction puts both into one folder, where
  // the file system treats the two names as one.
  Make(u"x\\Note.txt", "upper");
  Make(u"y\\note.txt", "lower");
  ASSERT_EQ(Maf({u"pack", u"t.MAF", u"x\\Note.txt", u"y\\note.txt"}).status, 0u);
  ASSERT_TRUE(std::filesystem::create_directory(root_ / u"out"));
  MafRun run = Maf({u"extract", u"t.MAF", u"-C", u"out", u"-v"});
  EXPECT_EQ(run.status, 0u) << run.err;
  // The first member keeps its name and the second gets " (2)" before its extension.
  EXPECT_EQ(run.out, "out\\Note.txt\nout\\note (2).txt\n");
  // diff has to pair each member with the numbered name it was extracted under, or one of them
  // would not be identical.
  run = Maf({u"diff", u"t.MAF", u"out"});
  EXPECT_EQ(run.status, 0u) << run.out << run.err;
  EXPECT_EQ(run.out, "out\\Note.txt: identical\nout\\note (2).txt: identical\n");
}

TEST_F(MafTest, PrintsItsVersion) {
  const MafRun run = Maf({u"--version"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.out, "maf (Quorvel) " QUORVEL_VERSION "\n");
}

}  // namespace
}  // namespace maf

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest removes the options it recognises from argv. That leaves exactly the program
  // name and the path of maf.exe.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [GTEST_OPTIONS] PATH_OF_MAF\n", argv[0]);
    return 2;
  }
  // Must happen before RUN_ALL_TESTS, because every run of maf starts from this path.
  maf::maf_program = maf::test::ProgramPath(argv[1]);
  return RUN_ALL_TESTS();
}
