// maf: the command-line companion of Quorvel. It parses the command line,
// calls the archive library and prints the result; nothing more.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "console.h"
#include "maf/check.h"
#include "maf/codepage.h"
#include "maf/edit.h"
#include "maf/errors.h"
#include "maf/extract.h"
#include "maf/names.h"
#include "maf/reader.h"
#include "maf/select.h"
#include "maf/writer.h"

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0"
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: maf COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  maf pack ARCHIVE FILE...      write ARCHIVE holding the FILEs, in order\n"
    "  maf pack ARCHIVE -T LISTFILE  the same with the files listed one a line\n"
    "                                in LISTFILE (\"-\" reads standard input)\n"
    "  maf pack ARCHIVE --from OTHER the same with the regular files of the ZIP, tar\n"
    "                                (.tar.gz, .tar.xz, .tar.bz2) or 7z archive OTHER\n"
    "  maf list ARCHIVE              print each member's size and stored name\n"
    "  maf list -l ARCHIVE           print each member's position, size, offset\n"
    "                                and stored name\n"
    "  maf list --json ARCHIVE       the same and the display names, as JSON\n"
    "  maf extract ARCHIVE [-C DIR] [-v] [-p] [MEMBER...] [-T LISTFILE]\n"
    "                                write the MEMBERs (default: every member)\n"
    "                                into DIR (default: the current folder);\n"
    "                                -v prints each path written; -p\n"
    "                                (--full-paths) recreates the stored\n"
    "                                folders below DIR\n"
    "  maf extract --salvage ARCHIVE [-C DIR] [-v] [-p]\n"
    "                                every member a damaged archive still holds\n"
    "                                (whole, inside the file, overlapping nothing);\n"
    "                                each lost member is named on standard error\n"
    "                                (-p, --full-paths: as extract -p)\n"
    "  maf cat ARCHIVE MEMBER...     write the MEMBERs' bytes (or those of\n"
    "                                -T LISTFILE) to standard output\n"
    "  maf add ARCHIVE FILE...       append the FILEs (or those of -T LISTFILE)\n"
    "  maf delete ARCHIVE MEMBER...  remove the MEMBERs (or those of -T LISTFILE)\n"
    "  maf rename ARCHIVE MEMBER NEWNAME\n"
    "                                store MEMBER under the name NEWNAME\n"
    "  maf verify ARCHIVE            check that the archive is sound\n"
    "  maf diff ARCHIVE [DIR] [-p]   compare each member with the file it was packed\n"
    "                                from (its stored path), or with the file in DIR\n"
    "                                that extract would write it to (-p,\n"
    "                                --full-paths: below its stored folders); one\n"
    "                                line each: identical, differs at offset N, of\n"
    "                                another size, missing on disk; exit 0 only when\n"
    "                                all are identical\n"
    "  maf mount ARCHIVE MOUNTPOINT [-p]\n"
    "                                show the members as read-only files in the\n"
    "                                folder MOUNTPOINT (FUSE), named as extract names\n"
    "                                them (-p, --full-paths: in their stored\n"
    "                                folders), until it is unmounted (fusermount3)\n"
    "                                or Ctrl+C\n"
    "  maf convert ARCHIVE OUTPUT [-p]\n"
    "                                write the members into OUTPUT, a ZIP, tar,\n"
    "                                tar.gz, tar.xz, tar.bz2 or 7z archive by its\n"
    "                                ending, named as extract names them (-p,\n"
    "                                --full-paths: in their stored folders)\n"
    "\n"
    "Options:\n"
    "  -c CP, --codepage CP  the code page of the names, for every command:\n"
    "                        1250 to 1258, 866, 874, 932, 936, 949, 950 or a\n"
    "                        name such as windows-1252 or cp866 (default:\n"
#ifdef _WIN32
    "                        the system's ANSI code page); \"auto\", guessing\n"
    "                        it from the names, is available on Linux only\n"
#else
    "                        windows-1251); \"auto\" guesses it from the\n"
    "                        archive's names\n"
#endif
    "  --help                show this help\n"
    "  --version             show the version\n"
    "\n"
    "A MEMBER is its stored name, its display name (the part after the last\n"
    "backslash, slash or colon), a shell pattern matching either (\"*.txt\"; a\n"
    "backslash is a plain character, \"[*]\" matches a star) or its position as\n"
    "list -l shows it (\"#3\"). A MEMBER that names nothing is an error, reported\n"
    "after the others are done. A LISTFILE of MEMBERs holds one a line.\n"
    "\n"
    "The archive name is used as given. Existing files are never overwritten\n"
    "by extract: a numbered name such as \"a (2).txt\" is chosen instead. add,\n"
    "delete and rename write a new archive beside the old one and put it in\n"
    "its place only when complete.\n";

using cli::UsageError;

using console::Absolute;
using console::ArgPath;
using console::Print;

// The lines of a list file, read in the encoding the list is in
// (console::ListFileText). Blank lines are skipped.
std::vector<std::string> ReadListLines(const std::string& list_file) {
  const std::string content = console::ListFileText(console::ReadWholeFile(list_file));
  std::vector<std::string> lines;
  std::string_view rest(content);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

// The files a list file names, one a line.
void ReadListFile(const std::string& list_file, maf::NativePathList& paths) {
  for (const std::string& line : ReadListLines(list_file)) {
    paths.push_back(Absolute(ArgPath(line)).native());
  }
}

// The files that pack and add take, after the archive: FILE arguments
// (patterns expanded where the shell leaves them to the program) and the
// files of -T lists, in order. Returns whether some -T was given, even an
// empty list.
bool CollectFiles(const std::vector<std::string>& args, maf::NativePathList& paths) {
  bool listed = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-T") {
      if (i + 1 >= args.size()) throw UsageError{"-T needs a list file"};
      ReadListFile(args[++i], paths);
      listed = true;
    } else {
      // An empty name cannot be made absolute; say so plainly.
      if (args[i].empty()) throw UsageError{"empty file name"};
      for (const std::filesystem::path& path : console::SourcePaths(args[i])) {
        paths.push_back(Absolute(path).native());
      }
    }
  }
  return listed;
}

using cli::PrintError;

void PrintNotice(std::string_view notice) { PrintError(std::string(notice)); }

// A listing goes out in blocks: one write for some thousand lines, and
// memory that does not grow with the archive.
constexpr std::size_t kListingBlock = std::size_t{1} << 16;

void PrintWhenFull(std::string& out) {
  if (out.size() < kListingBlock) return;
  Print(stdout, out);
  out.clear();
}

// Each fault of `archive` on a line of its own; standard output first, so
// that on a terminal the report follows what was printed.
void PrintFaults(const std::filesystem::path& archive,
                 const std::vector<maf::ArchiveFault>& faults) {
  if (faults.empty()) return;
  std::fflush(stdout);
  for (const maf::ArchiveFault& fault : faults) {
    PrintError(maf::DamagedArchive(archive, fault.message).what());
  }
}

// --- Code pages -------------------------------------------------------------

// The code page names are read and written in: the one --codepage names,
// or with "auto" the one detected from each archive's names.
struct CodePageChoice {
  bool automatic = false;
  maf::CodePage code_page = maf::CodePage::Default();
};
CodePageChoice code_page_choice;

constexpr const char* kCodePageList =
    "1250 to 1258, 866, 874, 932, 936, 949, 950, or a name such as windows-1252";

void ChooseCodePage(const std::string& option, const std::string& value) {
  if (value == "auto") {
    if (!maf::CanDetectCodePage()) {
      throw UsageError{option + " auto: this maf cannot guess code pages; name one (" +
                       kCodePageList + ")"};
    }
    code_page_choice.automatic = true;
    return;
  }
  const std::optional<maf::CodePage> code_page = maf::CodePage::Parse(value);
  if (!code_page) {
    throw UsageError{"unknown code page \"" + value + "\" (" + kCodePageList + ", or auto)"};
  }
  code_page_choice = {false, *code_page};
}

// Takes -c CP, --codepage CP and --codepage=CP out of the arguments,
// wherever they stand, for every command. The value of -C and -T is never
// taken for an option, so a folder or a list named "-c" stays one.
std::vector<std::string> TakeCodePageOption(std::vector<std::string> args) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-c" || arg == "--codepage") {
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a code page"};
      ChooseCodePage(arg, args[++i]);
    } else if (arg.starts_with("--codepage=")) {
      ChooseCodePage("--codepage", arg.substr(std::string_view("--codepage=").size()));
    } else {
      rest.push_back(arg);
      if ((arg == "-C" || arg == "-T") && i + 1 < args.size()) rest.push_back(args[++i]);
    }
  }
  return rest;
}

// What the detector made of the names of `archive`, said on standard
// error; the code page to read them in.
maf::CodePage Report(const maf::CodePageGuess& guess, const std::filesystem::path& archive) {
  const std::string quoted = "\"" + maf::ExpandedPath(archive) + "\"";
  if (guess.confident) {
    PrintError("Names in " + quoted + " read as " + guess.code_page.Name() + " (detected)");
  } else {
    PrintError("Code page of the names in " + quoted + " not clear (detector: " +
               (guess.detected.empty() ? std::string("no answer") : guess.detected) +
               "); read as " + guess.code_page.Name());
  }
  return guess.code_page;
}

// The code page of the names of `archive`: the one chosen, or the one
// detected.
maf::CodePage NamesCodePage(maf::ByteSource& source, const std::filesystem::path& archive) {
  if (!code_page_choice.automatic) return code_page_choice.code_page;
  // The detector reads the first few megabytes of names: no more are kept.
  constexpr std::size_t kNamesToKeep = std::size_t{4} << 20;
  std::vector<maf::TFileNfo> entries;
  std::size_t kept = 0;
  try {
    maf::ForEachRecord(source, archive, [&](const maf::TFileNfo& entry) {
      if (kept >= kNamesToKeep) return;
      entries.push_back(entry);
      kept += entry.fn.size() + 1;
    });
  } catch (const maf::ArchiveError&) {
    // A directory too damaged to read is left for the command to report.
  }
  return Report(maf::DetectCodePage(entries), archive);
}

maf::CodePage NamesCodePage(const std::vector<maf::TFileNfo>& entries,
                            const std::filesystem::path& archive) {
  if (!code_page_choice.automatic) return code_page_choice.code_page;
  return Report(maf::DetectCodePage(entries), archive);
}

// NamesCodePage of the archive at `path`, opened only to guess.
maf::CodePage ArchiveCodePage(const std::filesystem::path& path) {
  if (!code_page_choice.automatic) return code_page_choice.code_page;
  maf::FileSource source(path);
  return NamesCodePage(source, path);
}

// The code page a new archive's names are written in: with "auto" there
// are no names to guess from, and the default is used.
maf::CodePage CodePageToWrite() {
  if (code_page_choice.automatic) {
    PrintError("No names to detect a code page from; names written as " +
               maf::CodePage::Default().Name());
    return maf::CodePage::Default();
  }
  return code_page_choice.code_page;
}

// --- Members named on the command line ------------------------------------

// The arguments of the commands that name members: the archive, the
// MEMBERs (given and from -T lists, in order) and the options.
struct MemberArgs {
  std::optional<std::string> archive;
  std::vector<std::string> members;
  bool listed = false;  // some -T was given, even an empty list
  std::filesystem::path destination = ".";
  bool verbose = false;
  bool full_paths = false;
  bool salvage = false;
};

MemberArgs ParseMemberArgs(const std::vector<std::string>& args, const std::string& command) {
  const bool extract = command == "extract";
  MemberArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-T") {
      if (i + 1 >= args.size()) throw UsageError{"-T needs a list file"};
      for (std::string& name : ReadListLines(args[++i])) parsed.members.push_back(std::move(name));
      parsed.listed = true;
    } else if (extract && arg == "-C") {
      if (i + 1 >= args.size()) throw UsageError{"-C needs a folder"};
      parsed.destination = ArgPath(args[++i]);
    } else if (extract && arg == "-v") {
      parsed.verbose = true;
    } else if (extract && (arg == "-p" || arg == "--full-paths")) {
      parsed.full_paths = true;
    } else if (extract && arg == "--salvage") {
      parsed.salvage = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A member whose name starts with "-" is named by a pattern ("[-]x")
      // or its position.
      throw UsageError{command + ": unknown option \"" + arg + "\""};
    } else if (!parsed.archive) {
      parsed.archive = arg;
    } else {
      parsed.members.push_back(arg);
    }
  }
  return parsed;
}

// The directory of an archive and the members that names choose.
struct Chosen {
  std::vector<maf::TFileNfo> entries;
  maf::CodePage code_page = maf::CodePage::Default();
  maf::MemberSelection selection;
};

Chosen Choose(maf::FileSource& source, const std::filesystem::path& archive,
              const std::vector<std::string>& names) {
  Chosen chosen;
  chosen.entries = maf::ReadDirectory(source, archive);
  chosen.code_page = NamesCodePage(chosen.entries, archive);
  chosen.selection = maf::SelectMembers(chosen.entries, names, chosen.code_page);
  return chosen;
}

Chosen Choose(const std::filesystem::path& archive, const std::vector<std::string>& names) {
  maf::FileSource source(archive);
  return Choose(source, archive, names);
}

// One error line for each name that chose no member; the exit status.
int ReportUnmatched(const std::filesystem::path& archive,
                    const std::vector<std::string>& unmatched) {
  const std::string quoted = "\"" + maf::ExpandedPath(archive) + "\"";
  for (const std::string& name : unmatched) {
    const bool position = name.size() > 1 && name[0] == '#' &&
                          name.find_first_not_of("0123456789", 1) == std::string::npos;
    PrintError("Archive " + quoted + " has no member " +
               (position ? name : "\"" + maf::EscapeText(name) + "\""));
  }
  return unmatched.empty() ? 0 : kExitFailure;
}

// --- list -l and list --json ------------------------------------------------

bool IsDetailedList(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "-l" || arg == "--json") return true;
  }
  return false;
}

// `text` (UTF-8) as a JSON string: quotes, backslashes and control
// characters (C0, DEL and C1) escaped, and the line and paragraph
// separators, which some JSON readers take for line ends.
void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const std::u16string units = maf::Utf8ToUtf16(text);
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  std::size_t at = 0;     // byte position in `text` of units[i]
  const auto flush = [&](std::size_t end) { out.append(text.substr(plain, end - plain)); };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const std::size_t width = u < 0x80 ? 1 : u < 0x800 ? 2 : (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
    const char* short_form = u == '"'    ? "\\\""
                             : u == '\\' ? "\\\\"
                             : u == '\n' ? "\\n"
                             : u == '\r' ? "\\r"
                             : u == '\t' ? "\\t"
                             : u == '\b' ? "\\b"
                             : u == '\f' ? "\\f"
                                         : nullptr;
    const bool escape = short_form != nullptr || u < 0x20 || (u >= 0x7F && u <= 0x9F) ||
                        u == 0x2028 || u == 0x2029 || u == 0xFFFD;
    if (escape) {
      flush(at);
      if (short_form != nullptr) {
        out += short_form;
      } else {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      }
      plain = at + width;
    }
    at += width;
  }
  flush(text.size());
  out += '"';
}

int ListDetailed(const std::vector<std::string>& args) {
  bool json = false;
  bool long_form = false;
  std::optional<std::string> archive_arg;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "-l") {
      long_form = true;
    } else if (!archive_arg) {
      archive_arg = arg;
    } else {
      throw UsageError{"list needs exactly one archive"};
    }
  }
  if (!archive_arg) throw UsageError{"list needs exactly one archive"};
  if (json && long_form) throw UsageError{"list takes -l or --json, not both"};
  const std::filesystem::path archive = ArgPath(*archive_arg);
  maf::FileSource source(archive);
  const maf::CodePage code_page = NamesCodePage(source, archive);
  std::string out;
  out.reserve(2 * kListingBlock);
  if (json) {
    out += "{\"archive\":";
    AppendJsonString(*archive_arg, out);
    out += ",\"code_page\":\"" + code_page.Name() + "\",\"members\":[";
  }
  std::size_t position = 0;
  const std::vector<maf::ArchiveFault> faults = maf::ListArchive(
      source, archive,
      [&](const maf::TFileNfo& entry) {
        ++position;
        if (json) {
          const std::u16string name = maf::DecodeName(entry.fn, code_page);
          out += position == 1 ? "\n" : ",\n";
          out += "{\"position\":" + std::to_string(position) +
                 ",\"size\":" + std::to_string(entry.size) +
                 ",\"offset\":" + std::to_string(entry.offset) + ",\"name\":";
          AppendJsonString(maf::Utf16ToUtf8(name), out);
          out += ",\"display_name\":";
          AppendJsonString(maf::Utf16ToUtf8(maf::DisplayName(name)), out);
          out += '}';
        } else {
          out += std::to_string(position) + '\t' + std::to_string(entry.size) + '\t' +
                 std::to_string(entry.offset) + '\t';
          maf::AppendEscapedName(entry.fn, out, code_page);
          out += '\n';
        }
        PrintWhenFull(out);
      },
      code_page);
  if (json) out += position == 0 ? "]}\n" : "\n]}\n";
  Print(stdout, out);
  PrintFaults(archive, faults);
  return faults.empty() ? 0 : kExitFailure;
}

// --- cat, add, delete, rename -----------------------------------------------

// Standard output failed while member data was written to it.
struct OutputFailed {};

int Cat(const std::vector<std::string>& args) {
  const MemberArgs parsed = ParseMemberArgs(args, "cat");
  if (!parsed.archive || (parsed.members.empty() && !parsed.listed)) {
    throw UsageError{"cat needs an archive and a member"};
  }
  const std::filesystem::path archive = ArgPath(*parsed.archive);
  maf::FileSource source(archive);
  const Chosen chosen = Choose(source, archive, parsed.members);
  try {
    const std::uint64_t archive_size = source.Size();
    for (const std::size_t index : chosen.selection.indices) {
      // Checked here, where the member's position is known for the message.
      maf::CheckMemberData(chosen.entries[index], index, archive_size, archive, chosen.code_page);
      maf::ReadMemberData(
          source, chosen.entries[index], archive,
          [](std::string_view bytes) {
            // Bytes as they are, never through the console's text conversion.
            if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
              throw OutputFailed{};
            }
          },
          {}, chosen.code_page);
    }
  } catch (const OutputFailed&) {
    return kExitFailure;  // FinishOutput says why
  }
  return ReportUnmatched(archive, chosen.selection.unmatched);
}

int Add(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) throw UsageError{"add needs an archive"};
  if (args[0][0] == '-') {
    throw UsageError{"add needs an archive before \"" + args[0] + "\""};
  }
  const std::filesystem::path archive = ArgPath(args[0]);
  maf::NativePathList paths;
  const bool listed = CollectFiles(args, paths);
  if (paths.empty() && !listed) throw UsageError{"add needs files to add (or -T LISTFILE)"};
  maf::WriteOptions options;
  options.notice = PrintNotice;
  options.code_page = ArchiveCodePage(archive);
  maf::AddToArchive(archive, maf::PathList(paths.begin(), paths.end()), options);
  return 0;
}

int Delete(const std::vector<std::string>& args) {
  const MemberArgs parsed = ParseMemberArgs(args, "delete");
  if (!parsed.archive || (parsed.members.empty() && !parsed.listed)) {
    throw UsageError{"delete needs an archive and members to delete (or -T LISTFILE)"};
  }
  const std::filesystem::path archive = ArgPath(*parsed.archive);
  const Chosen chosen = Choose(archive, parsed.members);
  if (!chosen.selection.indices.empty()) {
    maf::WriteOptions options;
    options.code_page = chosen.code_page;
    maf::DeleteFromArchive(archive, chosen.selection.indices, options);
  }
  return ReportUnmatched(archive, chosen.selection.unmatched);
}

int Rename(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"rename: unknown option \"" + arg + "\""};
    }
  }
  if (args.size() != 3) throw UsageError{"rename needs an archive, a member and a new name"};
  if (args[2].empty()) throw UsageError{"rename needs a new name that is not empty"};
  const std::filesystem::path archive = ArgPath(args[0]);
  const Chosen chosen = Choose(archive, {args[1]});
  if (chosen.selection.indices.empty()) return ReportUnmatched(archive, {args[1]});
  if (chosen.selection.indices.size() > 1) {
    PrintError("\"" + maf::EscapeText(args[1]) + "\" names " +
               std::to_string(chosen.selection.indices.size()) + " members of \"" +
               maf::ExpandedPath(archive) +
               "\"; name one by its position (#N, as list -l shows it)");
    return kExitFailure;
  }
  maf::WriteOptions options;
  options.code_page = chosen.code_page;
  maf::RenameMember(archive, chosen.selection.indices[0], maf::Utf8ToUtf16(args[2]), options);
  return 0;
}

int Pack(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) throw UsageError{"pack needs an archive name"};
  // A forgotten archive name would otherwise make the first option or file
  // the archive ("maf pack -T list.txt" writing a file named "-T").
  if (args[0][0] == '-') {
    throw UsageError{"pack needs an archive name before \"" + args[0] + "\" (write ./" + args[0] +
                     " for an archive of that name)"};
  }
  const std::filesystem::path archive = ArgPath(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--from") continue;
    if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError{"--from needs an archive"};
    if (args.size() != 3) throw UsageError{"pack --from takes no other files"};
    return cli::PackFrom(archive, ArgPath(args[i + 1]), CodePageToWrite());
  }
  maf::NativePathList paths;
  const bool listed = CollectFiles(args, paths);
  // "maf pack *.doc" matching a single document must not replace it with an
  // empty archive; an empty archive is made on purpose with an empty list.
  if (paths.empty() && !listed) throw UsageError{"pack needs files to pack (or -T LISTFILE)"};
  maf::WriteOptions options;
  options.code_page = CodePageToWrite();
  options.notice = PrintNotice;
  maf::WriteArchiveNative(archive, paths, options);
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (IsDetailedList(args)) return ListDetailed(args);
  if (args.size() != 1) throw UsageError{"list needs exactly one archive"};
  const std::filesystem::path archive = ArgPath(args[0]);
  maf::FileSource source(archive);
  const maf::CodePage code_page = NamesCodePage(source, archive);
  std::string out;
  out.reserve(2 * kListingBlock);
  const std::vector<maf::ArchiveFault> faults = maf::ListArchive(
      source, archive,
      [&out, code_page](const maf::TFileNfo& entry) {
        out += std::to_string(entry.size);
        out += '\t';
        maf::AppendEscapedName(entry.fn, out, code_page);
        out += '\n';
        PrintWhenFull(out);
      },
      code_page);
  Print(stdout, out);
  PrintFaults(archive, faults);
  return faults.empty() ? 0 : kExitFailure;
}

int Extract(const std::vector<std::string>& args) {
  const MemberArgs parsed = ParseMemberArgs(args, "extract");
  if (!parsed.archive) throw UsageError{"extract needs an archive"};
  const std::filesystem::path archive = ArgPath(*parsed.archive);
  if (parsed.salvage) {
    if (!parsed.members.empty() || parsed.listed) {
      throw UsageError{"extract --salvage takes every member it can; name none"};
    }
    return cli::ExtractSalvage(archive, parsed.destination, parsed.verbose, parsed.full_paths,
                               ArchiveCodePage);
  }
  maf::ExtractOptions options;
  options.full_paths = parsed.full_paths;
  if (parsed.verbose) {
    options.written = [](const std::filesystem::path& path) {
      Print(stdout, maf::EscapedPath(path) + "\n");
    };
  }
  if (parsed.members.empty() && !parsed.listed) {
    options.code_page = ArchiveCodePage(archive);
    maf::ExtractArchive(archive, parsed.destination, options);
    return 0;
  }
  const Chosen chosen = Choose(archive, parsed.members);
  options.code_page = chosen.code_page;
  maf::ExtractMembers(archive, chosen.selection.indices, parsed.destination, options);
  return ReportUnmatched(archive, chosen.selection.unmatched);
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"verify needs exactly one archive"};
  const std::filesystem::path archive = ArgPath(args[0]);
  const maf::ArchiveCheck check = maf::CheckArchive(archive, ArchiveCodePage(archive));
  if (!check.sound()) {
    PrintFaults(archive, check.faults);
    return kExitFailure;
  }
  Print(stdout, maf::EscapedPath(archive) + ": sound, " + std::to_string(check.summary.count) +
                    " members, " + std::to_string(check.summary.data_size) + " bytes of data\n");
  return 0;
}

int Run(std::vector<std::string> args) {
  args = TakeCodePageOption(std::move(args));
  if (args.empty()) throw UsageError{"no command given"};
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    Print(stdout, kUsage);
    return 0;
  }
  if (command == "--version") {
    Print(stdout, "maf (Quorvel) " QUORVEL_VERSION "\n");
    return 0;
  }
  if (command == "pack") return Pack(args);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  if (command == "verify") return Verify(args);
  if (command == "cat") return Cat(args);
  if (command == "add") return Add(args);
  if (command == "delete") return Delete(args);
  if (command == "rename") return Rename(args);
  if (command == "diff") return cli::Diff(args, ArchiveCodePage);
  if (command == "mount") return cli::Mount(args, ArchiveCodePage);
  if (command == "convert") return cli::Convert(args, ArchiveCodePage);
  throw UsageError{"unknown command \"" + command + "\""};
}

// Output that did not reach its destination (a full disk, for example)
// makes the command fail instead of succeeding with its output cut short.
int FinishOutput(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  Print(stderr, "maf: Cannot write to standard output. " +
                    maf::SystemErrorText(console::LastOutputError()) + "\n");
  return status == 0 ? kExitFailure : status;
}

}  // namespace

namespace console {

int Main(std::vector<std::string> args) {
  int status = 0;
  try {
    status = Run(std::move(args));
  } catch (const UsageError& e) {
    PrintError(e.message);
    Print(stderr, "Try 'maf --help'.\n");
    status = kExitUsage;
  } catch (const maf::ArchiveError& e) {
    PrintError(maf::UserMessage(e));
    status = kExitFailure;
  } catch (const std::exception& e) {
    PrintError(e.what());
    status = kExitFailure;
  }
  return FinishOutput(status);
}

}  // namespace console
