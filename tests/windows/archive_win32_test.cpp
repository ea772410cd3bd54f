// The archive library on Windows files: names in the ANSI code page on
// disk and in records, the system's error numbers and texts, sharing
// violations, atomic replacement and extraction into a folder.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "maf/codepage.h"
#include "maf/edit.h"
#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/extraction_paths.h"
#include "maf/names.h"
#include "maf/reader.h"
#include "maf/stored_name.h"
#include "maf/writer.h"
#include "system/file_io.h"
#include "win_test_support.h"

namespace maf {
namespace {

using wintest::AnsiCodePage;
using wintest::BuildArchive;
using wintest::CurrentFolder;
using wintest::HeldFile;
using wintest::Listing;
using wintest::MakeDeepFolder;
using wintest::ReadBytes;
using wintest::ReadLe32;
using wintest::RemovedAtEnd;
using wintest::StoredName;
using wintest::TempFolder;
using wintest::Utf16;
using wintest::WidePath;
using wintest::WineShare;
using wintest::WriteBytes;

// Converts a path to UTF-8 by way of UTF-16, the form in which the library's error texts quote
// paths, so the expected messages below can be built the same way.
std::string Text(const std::filesystem::path& path) { return Utf16ToUtf8(PathToUtf16(path)); }

// Builds the exact text expected from a failed open: the quoted path, a full stop and a space,
// then the system's own words for the error. The tests compare what() against it whole, so any
// change to the library's wording must also be made here.
std::string CannotOpen(const std::filesystem::path& path, int error) {
  return "Cannot open file \"" + Text(path) + "\". " + SystemErrorText(error);
}

// The same for failed creation. It is used for archives, for File::CreateNew and for the Folder
// constructor.
std::string CannotCreate(const std::filesystem::path& path, int error) {
  return "Cannot create file \"" + Text(path) + "\". " + SystemErrorText(error);
}

// The path in the extended form, for the test's own access to long paths.
std::filesystem::path Extended(const std::filesystem::path& path) {
  // Only prepends the prefix and does no normalising. The system takes an extended path literally,
  // so any dots or forward slashes in `path` would not be resolved.
  return std::filesystem::path(L"\\\\?\\" + path.native());
}

// Each test gets a fresh TempFolder as root_. Tests compare Listing(root_.path()) before and after
// an operation, which shows that no half-written or temporary file is left behind.
class WinArchiveTest : public ::testing::Test {
 protected:
  // `name` may hold a backslash and a subfolder (DoubleByteTest passes one), and that folder must
  // exist before the call.
  std::filesystem::path Make(std::u16string_view name, std::string_view bytes) {
    const std::filesystem::path path = root_ / name;
    WriteBytes(path, bytes);
    return path;
  }

  TempFolder root_;
};

// How a name with Cyrillic letters and one with an accented Latin letter
// are stored, read back and extracted in the code page in force.
struct CodePageNames {
  // The full stored name read back through DecodeName, less the folder part.
  std::u16string cyrillic;
  // The accented name as stored and as extracted. Both are the same, because the code page either
  // has é or falls back to a plain letter.
  std::u16string latin;
  // The name as written to disk. It differs from `cyrillic` where the stored characters cannot
  // appear in a Windows file name.
  std::u16string cyrillic_extracted;
};

// Gives expectations only for 1251 and 1252; any other code page gets an empty struct, and the
// test then skips. Under 1252 each of the six Cyrillic letters is stored as '?', and because '?'
// is not allowed in a file name, extraction writes '_' for each one.
CodePageNames NamesFor(unsigned code_page) {
  if (code_page == 1251) return {u"Привет.txt", u"e.txt", u"Привет.txt"};
  if (code_page == 1252) return {u"??????.txt", u"é.txt", u"______.txt"};
  return {};
}

TEST_F(WinArchiveTest, NamesGoThroughTheAnsiCodePage) {
  const CodePageNames names = NamesFor(AnsiCodePage());
  if (names.cyrillic.empty()) GTEST_SKIP() << "no expectations for code page " << AnsiCodePage();
  // The empty third file checks that a zero-size member gets a record but adds no data bytes.
  const PathList sources = {Make(u"Привет.txt", "hello"), Make(u"é.txt", "abc"),
                            Make(u"empty.txt", "")};
  const std::filesystem::path archive = root_ / u"Архив.MAF";

  WriteArchive(archive, sources);

  const std::string bytes = ReadBytes(archive);
  // A 4-byte member count, one 280-byte record per file, then the contents back to back: 4 + 3 ×
  // 280 + (5 + 3 + 0) = 852.
  ASSERT_EQ(bytes.size(), 4 + 3 * 280 + 8u);
  EXPECT_EQ(ReadLe32(bytes, 0), 3u);
  // Stored names are full paths: the sources' folder, a backslash, then the file name in the code
  // page.
  const std::u16string folder = Utf16(root_.path()) + u"\\";
  EXPECT_EQ(DecodeName(StoredName(bytes, 0)), folder + names.cyrillic);
  EXPECT_EQ(DecodeName(StoredName(bytes, 1)), folder + names.latin);
  EXPECT_EQ(DecodeName(StoredName(bytes, 2)), folder + u"empty.txt");
  EXPECT_EQ(bytes.substr(4 + 3 * 280), "helloabc");

  // ReadArchive fills the shared FileTable and FileCount. `fn` holds the record's raw code-page
  // bytes, which is why it is compared with StoredName and not with a decoded string.
  ReadArchive(archive);
  ASSERT_EQ(FileCount, 3);
  EXPECT_EQ(FileTable[0].fn, StoredName(bytes, 0));
  EXPECT_EQ(FileTable[0].size, 5);
  EXPECT_EQ(FileTable[1].size, 3);
  EXPECT_EQ(FileTable[2].size, 0);

  const std::filesystem::path out = root_ / u"вывод";
  ASSERT_TRUE(MakeFolder(out));
  std::vector<std::filesystem::path> written;
  // The callback receives each written path in member order, so written[i] pairs with sources[i].
  ExtractArchive(archive, out, {},
                 [&](const std::filesystem::path& path) { written.push_back(path); });
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], out / WidePath(names.cyrillic_extracted));
  EXPECT_EQ(Listing(out),
            (std::set<std::u16string>{names.cyrillic_extracted, names.latin, u"empty.txt"}));
  EXPECT_EQ(ReadBytes(written[0]), "hello");
  EXPECT_EQ(ReadBytes(written[1]), "abc");
  EXPECT_EQ(ReadBytes(written[2]), "");
}

// Each failing source must abort the whole write. The old archive keeps its bytes, the folder
// listing is unchanged, and the error carries the table's text, the system's number and the
// failing path.
TEST_F(WinArchiveTest, SourceFailuresTakeTheirTextFromTheSourceFileTable) {
  struct Case {
    const char* label;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {"missing", ERROR_FILE_NOT_FOUND, "The specified file was not found"},
      {"held_without_sharing", ERROR_SHARING_VIOLATION, "I/O error 32"},
      {"missing_folder", ERROR_PATH_NOT_FOUND, "The specified path was not found"},
      {"missing_folder_of_a_folder", ERROR_PATH_NOT_FOUND, "The specified path was not found"},
  };
  const std::filesystem::path good = Make(u"good.txt", "good");
  const std::filesystem::path archive = Make(u"old.MAF", "old archive");
  const std::filesystem::path held = Make(u"занят.txt", "held");
  // bad[i] pairs with cases[i]. Both missing-folder depths give ERROR_PATH_NOT_FOUND for a source.
  const std::filesystem::path bad[] = {root_ / u"нет.txt", held, root_ / u"нет" / u"a.txt",
                                       root_ / u"нет" / u"нет" / u"a.txt"};
  // Share mode 0 keeps the file open with no sharing for the rest of the test, so any open of it
  // as a source fails with a sharing violation.
  HeldFile holder(held, 0);
  // Taken after every file is made, so the per-case check catches only leftovers from
  // WriteArchive.
  const std::set<std::u16string> before = Listing(root_.path());

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    try {
      // The good source comes first, so the failure arrives after one file has already been read
      // into the new archive.
      WriteArchive(archive, {good, bad[i]});
      ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
      EXPECT_STREQ(e.what(), cases[i].message);
      EXPECT_EQ(e.system_error(), cases[i].error);
      EXPECT_EQ(e.path(), bad[i]);
    }
    EXPECT_EQ(ReadBytes(archive), "old archive");
    EXPECT_EQ(Listing(root_.path()), before);
  }

  // A folder is refused as a PackError with its own wording, not as a SourceError.
  const std::filesystem::path folder = root_ / u"папка";
  ASSERT_TRUE(MakeFolder(folder));
  try {
    WriteArchive(archive, {good, folder});
    ADD_FAILURE() << "no error";
  } catch (const PackError& e) {
    EXPECT_EQ(e.what(), "\"" + Text(folder) + "\" is a folder; only files can be packed");
  }
  EXPECT_EQ(ReadBytes(archive), "old archive");
}

// maf names a source failure that the table has only a number for with the
// system's words too; the windows keep the table's text.
TEST(SourceErrorTextTest, MafAddsTheSystemsWordsToABareNumber) {
  const std::filesystem::path path = L"C:\\data\\a.txt";
  struct Case {
    int error;
    std::string what;
    std::string shown;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "The specified file was not found",
       "C:\\data\\a.txt: The specified file was not found"},
      {ERROR_ACCESS_DENIED, "File access denied", "C:\\data\\a.txt: File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32",
       "C:\\data\\a.txt: I/O error 32 (" + SystemErrorText(ERROR_SHARING_VIOLATION) + ")"},
      {ERROR_INVALID_NAME, "I/O error 123",
       "C:\\data\\a.txt: I/O error 123 (" + SystemErrorText(ERROR_INVALID_NAME) + ")"},
      {ERROR_INVALID_PARAMETER, "I/O error 87",
       "C:\\data\\a.txt: I/O error 87 (" + SystemErrorText(ERROR_INVALID_PARAMETER) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Built directly, with no file access. what() is the table's text alone. UserMessage prefixes
    // the path and a colon, and adds the system's words in parentheses only where the table has no
    // more than "I/O error N".
    const SourceError error(path, c.error);
    EXPECT_EQ(error.what(), c.what);
    EXPECT_EQ(UserMessage(error), c.shown);
    // The system has words of its own for each of them.
    EXPECT_EQ(SystemErrorText(c.error).find("Unknown error"), std::string::npos);
  }
}

// A device named as a source is refused as one before it is opened, also
// where the system's reserved names stand for it, and nothing is written.
TEST_F(WinArchiveTest, DevicesAreNotPacked) {
  const std::filesystem::path good = Make(u"good.txt", "good");
  const std::filesystem::path archive = Make(u"old.MAF", "old archive");
  struct Case {
    std::u16string source;
    std::string shown;
  };
  const Case cases[] = {
      {u"NUL", "\\\\.\\NUL"},
      {u"CON", "\\\\.\\CON"},
      {u"COM1", "\\\\.\\COM1"},
      {u"\\\\.\\NUL", "\\\\.\\NUL"},
      {Utf16(root_ / u"nul"), "\\\\.\\nul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.source));
    try {
      // The good source comes first, so the refusal must come before anything replaces the
      // archive.
      WriteArchive(archive, {good, WidePath(c.source)});
      ADD_FAILURE() << "no error";
    } catch (const PackError& e) {
      EXPECT_EQ(e.what(),
                "File \"" + c.shown +
                    "\" is a device, not a regular file; only regular files can be packed");
    }
    EXPECT_EQ(ReadBytes(archive), "old archive");
  }
}

// Windows file systems ignore case: the names extraction would give are
// predicted so, as extraction itself gives them.
TEST_F(WinArchiveTest, ExtractionPathsFoldCaseAsTheFileSystemDoes) {
  const std::vector<TFileNfo> members = {
      {"C:\\Docs\\x.txt", 1, 0}, {"D:\\DOCS\\y.txt", 1, 0}, {"C:\\note", 1, 0},
      {"C:\\NOTE\\z.txt", 1, 0}, {"E:\\docs\\X.TXT", 1, 0},
  };
  // Without full paths only the last component counts. "x.txt" and "X.TXT" are equal once case is
  // ignored, so the later one becomes "X (2).TXT", with the suffix before the extension and its
  // own case kept.
  EXPECT_EQ(ExtractionPaths(members),
            (std::vector<std::string>{"x.txt", "y.txt", "note", "z.txt", "X (2).TXT"}));
  NamingOptions full_paths;
  full_paths.full_paths = true;
  // With full paths the drive is dropped. "Docs", "DOCS" and "docs" fold into the first spelling,
  // "Docs". The file "note" and the folder "NOTE" collide, so the folder becomes "NOTE (2)".
  EXPECT_EQ(ExtractionPaths(members, full_paths),
            (std::vector<std::string>{"Docs/x.txt", "Docs/y.txt", "note", "NOTE (2)/z.txt",
                                      "Docs/X (2).TXT"}));

  // The same names as extraction writes them.
  std::vector<test::Member> entries;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Each member gets one distinct byte ('a', 'b', …), so reading a predicted path back shows
    // exactly which member landed there.
    entries.push_back({members[i].fn, std::string(1, static_cast<char>('a' + i))});
  }
  const std::filesystem::path archive = Make(u"case.MAF", BuildArchive(entries));
  const std::filesystem::path out = root_ / u"out";
  ASSERT_TRUE(std::filesystem::create_directory(out));
  ExtractOptions options;
  options.full_paths = true;
  ExtractArchive(archive, out, options);
  const std::vector<std::string> predicted = ExtractionPaths(members, full_paths);
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(predicted[i]);
    // Reading every predicted path back proves that ExtractionPaths and ExtractArchive choose the
    // same names under case folding.
    EXPECT_EQ(ReadBytes(out / WidePath(Utf8ToUtf16(predicted[i]))), entries[i].data);
  }
}

TEST_F(WinArchiveTest, ArchivesThatCannotBeOpenedNameTheFileAndTheSystemText) {
  // Four zero bytes form a valid empty archive (see the end of TheEditorsLockStopsEditorsOnly), so
  // only the held handle can make the open fail.
  const std::filesystem::path held = Make(u"занят.MAF", std::string(4, '\0'));
  // Opening a folder as a file gives ERROR_ACCESS_DENIED, as the third case expects.
  const std::filesystem::path folder = root_ / u"папка.MAF";
  ASSERT_TRUE(MakeFolder(folder));
  HeldFile holder(held, 0);
  struct Case {
    std::filesystem::path path;
    int error;
  };
  const Case cases[] = {
      {root_ / u"нет.MAF", ERROR_FILE_NOT_FOUND},
      {held, ERROR_SHARING_VIOLATION},
      {folder, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.path));
    // Stale contents are planted first, so the checks below prove that a failed read clears the
    // shared table and count instead of leaving the last archive's members.
    FileTable = {TFileNfo{"stale", 1, 2}};
    FileCount = 1;
    try {
      ReadArchive(c.path);
      ADD_FAILURE() << "no error";
    } catch (const OpenError& e) {
      EXPECT_EQ(e.what(), CannotOpen(c.path, c.error));
    }
    EXPECT_EQ(FileCount, 0);
    EXPECT_TRUE(FileTable.empty());
  }
}

TEST(SystemErrorTextTest, IsTheSystemTextWithoutItsTrailingStopAndLineBreak) {
  for (const int error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                          ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS, ERROR_DISK_FULL}) {
    SCOPED_TRACE(error);
    // n is the number of wide characters written, without the terminator, so `system` holds
    // exactly the message.
    wchar_t raw[512] = {};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(error), 0, raw, 512, nullptr);
    ASSERT_GT(n, 0u);
    const std::string system = Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(raw), static_cast<std::size_t>(n)));
    const std::string text = SystemErrorText(error);
    ASSERT_FALSE(text.empty());
    // SystemErrorText must be a prefix of the system's message.
    EXPECT_EQ(system.substr(0, text.size()), text);
    // Only spaces, full stops, line breaks and tabs may follow that prefix.
    EXPECT_EQ(system.find_first_not_of(" .\r\n\t", text.size()), std::string::npos) << system;
    // The result ends in none of those characters, so all of the trailing run was removed.
    EXPECT_EQ(std::string(" .\r\n\t").find(text.back()), std::string::npos);
  }
}

TEST(SourceErrorTextTest, UsesWindowsErrorNumbers) {
  struct Case {
    int error;
    const char* text;
  };
  // 13 and 24 are the C library's EACCES and EMFILE, which mean nothing here.
  const Case cases[] = {
      {2, "The specified file was not found"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {3, "The specified path was not found"},
      {13, "I/O error 13"},
      {24, "I/O error 24"},
      {32, "I/O error 32"},
  };
  // A number with no text in the table comes out as "I/O error N". This includes 32, which the
  // earlier tests show to be the sharing violation.
  for (const Case& c : cases) EXPECT_EQ(SourceErrorText(c.error), c.text) << c.error;
}

TEST_F(WinArchiveTest, ReplacesAnExistingArchiveWhole) {
  // 10000 bytes of old content against a new archive of 4 + 280 + 5 = 289 bytes, so the size check
  // shows that the file was replaced and not overwritten in place.
  const std::filesystem::path archive = Make(u"a.MAF", std::string(10000, 'x'));
  WriteArchive(archive, {Make(u"один.txt", "12345")});
  EXPECT_EQ(ReadBytes(archive).size(), 4 + 280 + 5u);
  // Only the archive and its source remain, so no temporary file is left.
  EXPECT_EQ(Listing(root_.path()), (std::set<std::u16string>{u"a.MAF", u"один.txt"}));
}

TEST_F(WinArchiveTest, PacksTheOldContentOfAnArchiveListedInItself) {
  const std::string old = BuildArchive({{"C:\\x.txt", "xyz"}});
  const std::filesystem::path archive = Make(u"self.MAF", old);
  // The archive is its own source. Its record's data must be the whole old archive, so the source
  // is read before the new file takes the name.
  WriteArchive(archive, {archive});
  const std::string bytes = ReadBytes(archive);
  EXPECT_EQ(bytes.substr(4 + 280), old);
}

// An edit keeps the archive's attributes, and refuses in words an archive
// marked read-only, leaving it as it was.
TEST_F(WinArchiveTest, EditsKeepTheAttributesAndRefuseReadOnlyArchives) {
  const std::filesystem::path source = Make(u"a.txt", "a");
  struct Case {
    DWORD attributes;
    bool refused;
  };
  const Case cases[] = {
      {FILE_ATTRIBUTE_ARCHIVE, false},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, false},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, true},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::filesystem::path archive = root_ / u"attr.MAF";
    // Clears the previous case's attributes before the archive is rewritten. The return value is
    // ignored, because on the first pass the file does not exist yet.
    SetFileAttributesW(archive.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteArchive(archive, {source});
    const std::string old_bytes = ReadBytes(archive);
    ASSERT_TRUE(SetFileAttributesW(archive.c_str(), c.attributes));
    try {
      AddToArchive(archive, {source});
      EXPECT_FALSE(c.refused);
      // One more 1-byte member adds one 280-byte record and one data byte.
      EXPECT_EQ(ReadBytes(archive).size(), old_bytes.size() + 280 + 1);
    } catch (const ArchiveError& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(std::string(e.what()), "Archive \"" + Text(archive) + "\" is read-only");
      EXPECT_EQ(ReadBytes(archive), old_bytes);
    }
    // Whether refused or not, the edit leaves the attributes exactly as set, and the listing shows
    // no temporary file.
    EXPECT_EQ(GetFileAttributesW(archive.c_str()), c.attributes);
    EXPECT_EQ(Listing(root_.path()), (std::set<std::u16string>{u"a.txt", u"attr.MAF"}));
  }
}

// The DACL of the file at `path` in the security descriptor language
// (SDDL), or nothing where it cannot be read.
std::wstring DaclOf(const std::filesystem::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // On success the system allocates `descriptor`, and `dacl` points inside it, so only the
  // descriptor is freed.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t* text = nullptr;
  std::wstring sddl;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    // The SDDL text is copied before it is freed. An empty string is returned if the conversion
    // fails.
    sddl = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return sddl;
}

// Gives the file at `path` the DACL `sddl`.
bool SetDacl(const std::filesystem::path& path, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // `dacl` points inside `descriptor`, so the descriptor is freed only after the DACL has been
  // applied.
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  // Copied because SetNamedSecurityInfoW takes a non-const name.
  std::wstring name = path.native();
  const bool set =
      SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return set;
}

// An edit keeps who may read and change the archive: its DACL, here one
// that grants only the system and the archive's owner, protected from what
// the folder hands down.
TEST_F(WinArchiveTest, EditsKeepTheArchivesPermissions) {
  const std::filesystem::path source = Make(u"a.txt", "a");
  const std::filesystem::path archive = root_ / u"acl.MAF";
  WriteArchive(archive, {source});
  const std::wstring inherited = DaclOf(archive);
  const std::wstring kOwnerOnly = L"D:P(A;;FA;;;SY)(A;;FA;;;OW)";
  ASSERT_TRUE(SetDacl(archive, kOwnerOnly));
  const std::wstring owner_only = DaclOf(archive);
  // If the set DACL reads back the same as the inherited one, no difference could show whether the
  // edit kept it, so the test skips.
  if (owner_only == inherited) {
    GTEST_SKIP() << "the system keeps no DACL of a file (Wine makes one up from the Unix "
                    "permissions and keeps none that is set), so none kept can be seen";
  }
  AddToArchive(archive, {source});
  // The count is now 2, which proves the edit happened before the DACL is checked.
  EXPECT_EQ(ReadBytes(archive).substr(0, 4), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(DaclOf(archive), owner_only);
  // A new archive of that name is a new file: it takes the folder's.
  std::filesystem::remove(archive);
  WriteArchive(archive, {source});
  EXPECT_EQ(DaclOf(archive), inherited);
}

// The lock editors take covers no byte a reader reads: while another
// editor holds it, the archive reads as ever and an edit fails in words.
TEST_F(WinArchiveTest, TheEditorsLockStopsEditorsOnly) {
  const std::filesystem::path source = Make(u"a.txt", "a");
  const std::filesystem::path archive = root_ / u"locked.MAF";
  WriteArchive(archive, {source});
  const std::string old_bytes = ReadBytes(archive);
  {
    // Takes the editors' lock and holds it until the end of the block.
    File held = File::OpenForEditing(archive);
    EXPECT_EQ(ReadBytes(archive), old_bytes);
    try {
      // The refused edit must leave every byte of the archive as it was.
      DeleteFromArchive(archive, {0});
      ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Archive \"" + Text(archive) +
                    "\" is being changed by another program; try again when it has finished");
    }
    EXPECT_EQ(ReadBytes(archive), old_bytes);
  }
  // With the lock released, deleting the only member leaves an empty archive: a zero count and no
  // records.
  DeleteFromArchive(archive, {0});
  EXPECT_EQ(ReadBytes(archive), std::string(4, '\0'));
}

TEST_F(WinArchiveTest, AnArchiveHeldByAnotherProgramIsLeftAsItWas) {
  // Replacing a file needs the holder to share deletion; this one shares
  // reading and writing only.
  const std::filesystem::path archive = Make(u"held.MAF", "old archive");
  const std::filesystem::path source = Make(u"a.txt", "a");
  const std::set<std::u16string> before = Listing(root_.path());
  {
    // Shares reading and writing but not deletion, so WriteArchive cannot replace the file.
    HeldFile holder(archive, FILE_SHARE_READ | FILE_SHARE_WRITE);
    try {
      WriteArchive(archive, {source});
      ADD_FAILURE() << "no error";
    } catch (const CreateError& e) {
      const std::string head = "Cannot create file \"" + Text(archive) + "\". ";
      // Only the head is fixed, because the system's words depend on how replacement failed. Some
      // text must follow it.
      EXPECT_EQ(std::string(e.what()).substr(0, head.size()), head);
      EXPECT_GT(std::string(e.what()).size(), head.size());
    }
  }
  EXPECT_EQ(ReadBytes(archive), "old archive");
  EXPECT_EQ(Listing(root_.path()), before);
}

TEST_F(WinArchiveTest, AnArchiveInAMissingFolderCannotBeCreated) {
  // The system tells a missing last folder (error 2) from a missing folder
  // above it (error 3); for the archive to create, both are its path.
  for (const std::filesystem::path& archive :
       {root_ / u"нет" / u"a.MAF", root_ / u"нет" / u"нет" / u"a.MAF"}) {
    SCOPED_TRACE(Text(archive));
    try {
      // No sources at all, so the only possible failure is creating the archive.
      WriteArchive(archive, {});
      ADD_FAILURE() << "no error";
    } catch (const CreateError& e) {
      EXPECT_EQ(e.what(), CannotCreate(archive, ERROR_PATH_NOT_FOUND));
    }
  }
  // Nothing is created, not even the missing folder.
  EXPECT_TRUE(Listing(root_.path()).empty());
}

TEST_F(WinArchiveTest, WritesAppendWhereverReadsLeaveTheFile) {
  const std::filesystem::path path = root_ / u"out.bin";
  File file = File::CreateNew(path, path);
  file.Write("abc", 3);
  char buffer[8] = {};
  // ReadAt reads at an offset. From offset 1 it asks for 8 bytes but gets only "bc" (2), and from
  // 100 it gets 0.
  EXPECT_EQ(file.ReadAt(0, buffer, 2), 2u);
  EXPECT_EQ(file.ReadAt(1, buffer, 8), 2u);
  EXPECT_EQ(file.ReadAt(100, buffer, 8), 0u);
  // The reads did not move the write position, so this Write appends after "abc", giving six
  // bytes.
  file.Write("def", 3);
  EXPECT_EQ(file.Size(), 6u);
  file.Close();
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(ReadBytes(path), "abcdef");

  try {
    // CreateNew refuses an existing file with ERROR_FILE_EXISTS instead of truncating it.
    File::CreateNew(path, path);
    ADD_FAILURE() << "no error";
  } catch (const CreateError& e) {
    EXPECT_EQ(e.what(), CannotCreate(path, ERROR_FILE_EXISTS));
  }
}

TEST_F(WinArchiveTest, CopiesAcrossTheBufferAndStopsWhereTheSourceEnds) {
  std::string data(3 * 1024 * 1024 + 5, '\0');
  // The bytes vary along the data, so a chunk copied to the wrong place would not match.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  const std::filesystem::path from_path = Make(u"from.bin", data);
  const std::filesystem::path to_path = root_ / u"to.bin";
  File from = File::OpenForReading(from_path, FileRole::kSource);
  File to = File::CreateNew(to_path, to_path);
  to.Write("head", 4);
  // Copying starts at offset 7 and asks for the full size, but only size − 7 bytes remain, and
  // that is the count returned.
  EXPECT_EQ(to.AppendFrom(from, 7, data.size()), data.size() - 7);
  // From the end of the source nothing is copied, and 0 is returned.
  EXPECT_EQ(to.AppendFrom(from, data.size(), 10), 0u);
  to.Close();
  EXPECT_EQ(ReadBytes(to_path), "head" + data.substr(7));
}

TEST_F(WinArchiveTest, FolderCreatesAndRenamesOnlyPlainNamesAndNeverReplaces) {
  Make(u"taken.txt", "taken");
  ASSERT_TRUE(MakeFolder(root_ / u"каталог"));
  Folder folder(root_.path());

  // An existing name gives a closed File and no exception.
  EXPECT_FALSE(folder.CreateNew("taken.txt", "taken.txt").is_open());
  // A file made is removed when closed, unless it is kept.
  File dropped = folder.CreateNew("новый.part", "новый.txt");
  ASSERT_TRUE(dropped.is_open());
  dropped.Write("dropped", 7);
  dropped.Close();
  EXPECT_FALSE(folder.Exists("новый.part"));
  File file = folder.CreateNew("новый.part", "новый.txt");
  ASSERT_TRUE(file.is_open());
  file.Write("new", 3);
  // Opts out of removal, so the file survives Close.
  ASSERT_TRUE(file.RemoveWhenClosed(false));
  file.Close();
  EXPECT_TRUE(folder.Exists("новый.part"));
  EXPECT_FALSE(folder.Exists("нет"));

  // Empty names, dot names, separators and colons are refused with CreateError, both as a name to
  // create and as a rename target.
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "a:b", "..\\up"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(folder.CreateNew(bad, "x.txt"), CreateError);
    EXPECT_THROW(folder.RenameNoReplace("новый.part", bad), CreateError);
  }
  // Renaming never replaces. An existing file or folder makes it return false and leaves both
  // names untouched.
  EXPECT_FALSE(folder.RenameNoReplace("новый.part", "taken.txt"));
  EXPECT_FALSE(folder.RenameNoReplace("новый.part", "каталог"));
  EXPECT_TRUE(folder.RenameNoReplace("новый.part", "новый.txt"));
  EXPECT_EQ(ReadBytes(root_ / u"taken.txt"), "taken");
  EXPECT_EQ(ReadBytes(root_ / u"новый.txt"), "new");
  EXPECT_EQ(Listing(root_.path()),
            (std::set<std::u16string>{u"taken.txt", u"каталог", u"новый.txt"}));

  folder.RemoveQuietly("новый.txt");
  EXPECT_FALSE(folder.Exists("новый.txt"));
}

TEST_F(WinArchiveTest, AFolderMustBeAFolder) {
  const std::filesystem::path file = Make(u"файл", "");
  try {
    Folder folder(file);
    ADD_FAILURE() << "no error";
  } catch (const CreateError& e) {
    // A file in place of a folder is reported as ERROR_DIRECTORY. A missing folder also throws.
    EXPECT_EQ(e.what(), CannotCreate(file, ERROR_DIRECTORY));
  }
  const std::filesystem::path missing = root_ / u"нет";
  EXPECT_THROW(Folder folder(missing), CreateError);
}

TEST_F(WinArchiveTest, ExtractionStaysInsideTheFolderAndNeverOverwrites) {
  const std::filesystem::path archive = Make(u"a.MAF", BuildArchive({
                                                           {"C:\\x\\a.txt", "1"},
                                                           {"D:\\y\\a.txt", "2"},
                                                           {"..\\..\\evil.txt", "3"},
                                                           {"C:\\dev\\CON", "4"},
                                                           {"x:y.txt", "5"},
                                                           {"a/b/c.txt", "6"},
                                                           {"\\\\server\\share\\lpt1.txt", "7"},
                                                       }));
  const std::filesystem::path out = root_ / u"out";
  ASSERT_TRUE(MakeFolder(out));
  // A file that already exists in the output folder must keep its content.
  WriteBytes(out / "a.txt", "old");

  ExtractArchive(archive, out);

  // Only the last component of each member is used. Because a.txt exists, the two a.txt members
  // become "a (2).txt" and "a (3).txt". Reserved device names (CON, lpt1) get a leading '_'.
  // "x:y.txt" becomes "y.txt", and "a/b/c.txt" becomes "c.txt".
  EXPECT_EQ(Listing(out),
            (std::set<std::u16string>{u"a.txt", u"a (2).txt", u"a (3).txt", u"evil.txt", u"_CON",
                                      u"y.txt", u"c.txt", u"_lpt1.txt"}));
  EXPECT_EQ(ReadBytes(out / "a.txt"), "old");
  EXPECT_EQ(ReadBytes(out / "a (2).txt"), "1");
  EXPECT_EQ(ReadBytes(out / "a (3).txt"), "2");
  EXPECT_EQ(ReadBytes(out / "_CON"), "4");
  // Nothing is written outside `out`, including by the "..\..\evil.txt" member.
  EXPECT_EQ(Listing(root_.path()), (std::set<std::u16string>{u"a.MAF", u"out"}));
}

TEST_F(WinArchiveTest, PathsLongerThanMaxPathWork) {
  // Made in the extended form, since the plain one stops at MAX_PATH. The
  // source stays short: a stored name keeps only 255 characters.
  std::wstring deep = L"\\\\?\\" + root_.path().native();
  for (int i = 0; i < 3; ++i) {
    // Picks one letter per level, 100 characters each, so the folder path passes 300 characters.
    deep += L"\\" + std::wstring(100, L"дэф"[i]);
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  const std::filesystem::path folder =
      root_.path() / std::wstring(100, L'д') / std::wstring(100, L'э') / std::wstring(100, L'ф');
  ASSERT_GT(folder.native().size(), static_cast<std::size_t>(MAX_PATH));
  const std::filesystem::path archive = folder / L"long.MAF";
  const std::filesystem::path out = folder / L"out";

  // The source lives in root_ and stays short, while the archive itself lands in the deep folder.
  WriteArchive(archive, {Make(u"source.txt", "far away")});
  ASSERT_TRUE(MakeFolder(out));
  std::vector<std::filesystem::path> written;
  ExtractArchive(archive, out, {},
                 [&](const std::filesystem::path& path) { written.push_back(path); });

  ASSERT_EQ(written.size(), 1u);
  // The callback receives the plain form of the path, not the extended one.
  EXPECT_EQ(written[0], out / L"source.txt");
  EXPECT_EQ(ReadBytes(std::filesystem::path(deep + L"\\out\\source.txt")), "far away");
  // 4 + 280 + 8 bytes ("far away").
  EXPECT_EQ(ReadBytes(std::filesystem::path(deep + L"\\long.MAF")).size(), 4 + 280 + 8u);
}

TEST_F(WinArchiveTest, PathsGoToTheSystemAbsoluteAndInTheExtendedFormWhenLong) {
  CurrentFolder here(root_.path());
  const std::wstring root = root_.path().native();
  const std::wstring name(250, L'ж');
  const std::wstring below(MAX_PATH - 12 - 4, L'b');  // C:\ and this: one short of the limit
  const std::wstring at(MAX_PATH - 12 - 3, L'a');     // C:\ and this: at the limit
  struct Case {
    const char* label;
    std::wstring path;
    std::wstring absolute;  // AbsolutePath
    std::wstring system;    // SystemPath
  };
  const Case cases[] = {
      {"relative", L"a.txt", root + L"\\a.txt", root + L"\\a.txt"},
      {"dots_and_slashes", L"x/../y/./a.txt", root + L"\\y\\a.txt", root + L"\\y\\a.txt"},
      {"network", L"\\\\srv\\share\\a.txt", L"\\\\srv\\share\\a.txt", L"\\\\srv\\share\\a.txt"},
      {"network_with_dots", L"\\\\srv\\share\\d\\..\\a.txt", L"\\\\srv\\share\\a.txt",
       L"\\\\srv\\share\\a.txt"},
      {"extended", L"\\\\?\\C:\\p\\a.txt", L"\\\\?\\C:\\p\\a.txt", L"\\\\?\\C:\\p\\a.txt"},
      {"extended_network", L"\\\\?\\UNC\\srv\\share\\a.txt", L"\\\\?\\UNC\\srv\\share\\a.txt",
       L"\\\\?\\UNC\\srv\\share\\a.txt"},
      {"short_absolute", L"C:\\" + below, L"C:\\" + below, L"C:\\" + below},
      {"long_absolute", L"C:\\" + at, L"C:\\" + at, L"\\\\?\\C:\\" + at},
      {"long_relative", name + L"\\..\\" + name + L"/a.txt", root + L"\\" + name + L"\\a.txt",
       L"\\\\?\\" + root + L"\\" + name + L"\\a.txt"},
      {"long_network", L"\\\\srv\\share\\" + name, L"\\\\srv\\share\\" + name,
       L"\\\\?\\UNC\\srv\\share\\" + name},
      {"long_extended", L"\\\\?\\C:\\" + name, L"\\\\?\\C:\\" + name, L"\\\\?\\C:\\" + name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(AbsolutePath(c.path).native(), c.absolute);
    EXPECT_EQ(SystemPath(c.path), c.system);
  }
  // ExpandedPath returns a short network path as UTF-8, unchanged.
  EXPECT_EQ(ExpandedPath(L"\\\\srv\\share\\a.txt"), "\\\\srv\\share\\a.txt");
}

TEST_F(WinArchiveTest, ExtendedPathsAreStoredUnderTheirPlainNames) {
  struct Case {
    std::u16string path;
    std::u16string stored;
  };
  const Case cases[] = {
      {u"\\\\?\\C:\\p\\a.txt", u"C:\\p\\a.txt"},
      {u"\\\\?\\UNC\\srv\\share\\a.txt", u"\\\\srv\\share\\a.txt"},
      {u"\\\\.\\d:\\a.txt", u"d:\\a.txt"},
      {u"\\\\srv\\share\\a.txt", u"\\\\srv\\share\\a.txt"},
      // No plain form to give.
      {u"\\\\?\\Volume{0b1c2d3e}\\a.txt", u"\\\\?\\Volume{0b1c2d3e}\\a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.path));
    const maf::StoredName stored = MakeStoredName(c.path);
    EXPECT_EQ(DecodeName(stored.bytes), c.stored);
    EXPECT_FALSE(stored.shortened);
  }
  // A long one is shortened from its plain form.
  const std::u16string folder(300, u'f');
  // The shortened name keeps the server, the share and the file name, and puts "..." in place of
  // the long folder.
  const maf::StoredName stored = MakeStoredName(u"\\\\?\\UNC\\srv\\share\\" + folder + u"\\a.txt");
  EXPECT_TRUE(stored.shortened);
  EXPECT_EQ(DecodeName(stored.bytes), u"\\\\srv\\share\\...\\a.txt");
}

TEST_F(WinArchiveTest, PacksFromAndExtractsToANetworkShare) {
  WineShare share;
  if (!share.available()) GTEST_SKIP() << "no Wine prefix to serve a share from";
  // What the share's path names once its server is lost: a folder of the
  // server's name on the current drive, holding another file.
  CurrentFolder here(root_.path());
  const RemovedAtEnd decoy{std::filesystem::path(L"C:\\") / share.server()};
  std::filesystem::create_directories(decoy.path / L"share");
  WriteBytes(decoy.path / L"share" / L"doc.txt", "not the one");
  WriteBytes(share / L"doc.txt", "on the share");

  const std::filesystem::path archive = root_ / u"unc.MAF";
  WriteArchive(archive,
               {share / L"doc.txt",
                std::filesystem::path(L"\\\\?\\UNC\\" + share.server() + L"\\share\\doc.txt")});
  const std::string bytes = ReadBytes(archive);
  // 4 + 2 × 280 + 24 bytes: "on the share" (12 bytes) twice.
  ASSERT_EQ(bytes.size(), 4 + 2 * 280 + 24u);
  EXPECT_EQ(DecodeName(StoredName(bytes, 0)), Utf16(share / L"doc.txt"));
  EXPECT_EQ(StoredName(bytes, 1), StoredName(bytes, 0));
  EXPECT_EQ(bytes.substr(4 + 2 * 280), "on the shareon the share");

  try {
    WriteArchive(archive, {share / L"нет.txt"});
    ADD_FAILURE() << "no error";
  } catch (const SourceError& e) {
    // The table has words for this error, so UserMessage adds no system text in parentheses.
    EXPECT_EQ(UserMessage(e), Text(share / L"нет.txt") + ": The specified file was not found");
  }

  // Into a folder of the share, with a member name that makes the path long.
  const std::filesystem::path out = share / std::wstring(60, L'o');
  ASSERT_TRUE(MakeFolder(out));
  // 190 'n's plus ".txt" under the 60-character folder on the share makes the written path at
  // least MAX_PATH long.
  const std::string name = std::string(190, 'n') + ".txt";
  const std::filesystem::path long_archive =
      Make(u"long.MAF", BuildArchive({{"C:\\x\\" + name, "far away"}}));
  std::vector<std::filesystem::path> written;
  ExtractArchive(long_archive, out, {},
                 [&](const std::filesystem::path& path) { written.push_back(path); });
  ASSERT_EQ(written.size(), 1u);
  ASSERT_GE(written[0].native().size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_EQ(written[0], out / WidePath(Utf8ToUtf16(name)));
  EXPECT_EQ(ReadBytes(written[0]), "far away");
  EXPECT_EQ(Listing(out), (std::set<std::u16string>{Utf8ToUtf16(name)}));
  // The decoy holds only its own file, so nothing went to the lookalike local folder.
  EXPECT_EQ(Listing(decoy.path / L"share"), (std::set<std::u16string>{u"doc.txt"}));
}

TEST_F(WinArchiveTest, RelativePathsInADeepFolderReachTheSystemWhole) {
  // The folder is just short of the limit, so that every path in it is
  // long once it is made absolute.
  const std::size_t room = MAX_PATH - 12 - 2 - root_.path().native().size();
  const std::filesystem::path deep =
      root_.path() / std::wstring(room / 2, L'д') / std::wstring(room - room / 2 - 1, L'э');
  ASSERT_LT(deep.native().size(), static_cast<std::size_t>(MAX_PATH - 12));
  MakeDeepFolder(deep);
  // The test writes through the extended form, because every full path in `deep` is long.
  WriteBytes(Extended(deep / L"source.txt"), "deep down");
  CurrentFolder here(deep);

  // The relative paths, with "..", '/' and a trailing "./out/", must reach the system as whole
  // absolute paths inside `deep`.
  WriteArchive(L"a.MAF", {L"sub/../source.txt"});
  ASSERT_TRUE(MakeFolder(L"out"));
  std::vector<std::filesystem::path> written;
  ExtractArchive(L"a.MAF", L"./out/", {},
                 [&](const std::filesystem::path& path) { written.push_back(path); });

  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(ReadBytes(Extended(deep / L"out" / L"source.txt")), "deep down");
  // 4 + 280 + 9 bytes ("deep down").
  EXPECT_EQ(ReadBytes(Extended(deep / L"a.MAF")).size(), 4 + 280 + 9u);
  EXPECT_EQ(Listing(Extended(deep)), (std::set<std::u16string>{u"a.MAF", u"out", u"source.txt"}));
}

TEST_F(WinArchiveTest, NamesReservedWithSuperscriptDigitsAreNotExtractedAsDevices) {
  // Skips when the code page cannot carry superscript digits through a round trip.
  if (DecodeName(EncodeName(u"¹²³")) != u"¹²³") {
    GTEST_SKIP() << "code page " << AnsiCodePage() << " has no superscript digits";
  }
  const std::filesystem::path archive =
      Make(u"a.MAF", BuildArchive({
                         {EncodeName(u"C:\\x\\COM¹"), "1"},
                         {EncodeName(u"C:\\x\\LPT²"), "2"},
                         {EncodeName(u"C:\\x\\COM³.log"), "3"},
                         {EncodeName(u"C:\\x\\lpt¹ .tar.gz"), "4"},
                         {EncodeName(u"C:\\x\\COM¹0.txt"), "5"},
                         {EncodeName(u"C:\\x\\²COM"), "6"},
                     }));
  const std::filesystem::path out = root_ / u"out";
  ASSERT_TRUE(MakeFolder(out));

  ExtractArchive(archive, out);

  // COM or LPT followed by one superscript digit is reserved, even before an extension or a
  // trailing space ("lpt¹ .tar.gz"), and gets a '_' prefix. "COM¹0.txt" and "²COM" do not have
  // that shape and are kept as they are.
  EXPECT_EQ(Listing(out), (std::set<std::u16string>{u"_COM¹", u"_LPT²", u"_COM³.log",
                                                    u"_lpt¹ .tar.gz", u"COM¹0.txt", u"²COM"}));
  EXPECT_EQ(ReadBytes(out / u"_COM³.log"), "3");
}

// Names in a double-byte code page (932, Japanese, in the tests): a name
// is never cut inside a character, and a long path keeps its file name.
class DoubleByteTest : public WinArchiveTest {
 protected:
  void SetUp() override {
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    // A skip in SetUp also skips the test body.
    if (info.MaxCharSize != 2) GTEST_SKIP() << "code page " << AnsiCodePage() << " is single-byte";
  }
};

TEST_F(DoubleByteTest, LongPathsKeepTheirFileNameAndWholeCharacters) {
  const std::filesystem::path folder = root_ / std::u16string(110, u'示');
  ASSERT_TRUE(MakeFolder(folder));
  // Its 134 characters fit in a record, but in a double-byte code page they take more than 255
  // bytes, so the stored name must be cut.
  const std::u16string cut_name = std::u16string(130, u'漢') + u".txt";
  const PathList sources = {Make(std::u16string(110, u'示') + u"\\ファイル.txt", "file"),
                            Make(cut_name, "cut")};
  // Few enough characters for a record, too many bytes.
  const std::u16string path = Utf16(sources[0]);
  ASSERT_LE(path.size(), 255u);
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(path.data()),
                                static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr),
            255);
  const std::filesystem::path archive = root_ / u"a.MAF";

  WriteArchive(archive, sources);

  const std::string bytes = ReadBytes(archive);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string stored = StoredName(bytes, i);
    // A cut inside a character leaves a lead byte that decodes to another
    // character, so the name would not encode back to the same bytes.
    EXPECT_EQ(EncodeName(DecodeName(stored)), stored);
  }
  // DisplayName gives the last component, and the first source keeps its file name whole even
  // though its path was cut.
  EXPECT_EQ(DisplayName(DecodeName(StoredName(bytes, 0))), u"ファイル.txt");
  const std::u16string cut = DisplayName(DecodeName(StoredName(bytes, 1)));
  // The cut name still ends with a whole 漢 followed by ".txt".
  EXPECT_TRUE(cut.ends_with(u"漢.txt")) << Utf16ToUtf8(cut);

  const std::filesystem::path out = root_ / u"out";
  ASSERT_TRUE(MakeFolder(out));
  std::vector<std::filesystem::path> written;
  ExtractArchive(archive, out, {},
                 [&](const std::filesystem::path& path) { written.push_back(path); });
  ASSERT_EQ(written.size(), 2u);
  // Extraction writes under the display name, so the long folder does not appear in `out`.
  EXPECT_EQ(written[0], out / u"ファイル.txt");
  EXPECT_EQ(ReadBytes(written[0]), "file");
  EXPECT_EQ(ReadBytes(written[1]), "cut");
}

}  // namespace
}  // namespace maf
