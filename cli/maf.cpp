// maf: the command-line companion of Quorvel. Here are the start of every
// run, which reads the command line by the table (command_table.cpp) and
// runs the command it names, and the commands that pack, list, extract and
// edit archives: each calls the archive library and prints the result;
// nothing more.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "console.h"
#include "extras.h"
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

}  // namespace

namespace cli {
namespace {

using console::Absolute;
using console::ArgPath;
using console::Print;

// The names of a list file, read in the encoding the list is in
// (console::ListFileText): one a line, or with `null_separated` each ended
// by a NUL byte, as find -print0 and tar --null write them, and then taken
// as they are, line breaks included. Empty names are skipped. A NUL byte in
// a list of lines is refused: such a list was written for --null, and read
// by lines it would give names that hold NUL bytes.
std::vector<std::string> ReadListLines(const std::string& list_file, bool null_separated) {
  const std::string content = console::ListFileText(console::ReadWholeFile(list_file));
  const char separator = null_separated ? '\0' : '\n';
  std::vector<std::string> lines;
  std::string_view rest(content);
  for (std::size_t line_number = 1; !rest.empty(); ++line_number) {
    const std::size_t end = rest.find(separator);
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!null_separated) {
      if (line.find('\0') != std::string_view::npos) {
        throw maf::ListHasNulError(list_file == "-" ? std::filesystem::path() : ArgPath(list_file),
                                   line_number);
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

// The files a list file names.
void ReadListFile(const std::string& list_file, bool null_separated, maf::NativePathList& paths) {
  for (const std::string& line : ReadListLines(list_file, null_separated)) {
    paths.push_back(Absolute(ArgPath(line)).native());
  }
}

// Whether the first argument of pack or add can be the archive they write.
// A forgotten archive name would otherwise make the first option or file
// the archive ("maf pack -T list.txt" writing a file named "-T"); "-",
// which stands for standard input elsewhere, is refused too.
bool IsArchiveName(const Argument& first) { return first.IsOperand() && first.text != "-"; }

// The files that pack and add take, after the archive: FILE arguments
// (patterns expanded where the shell leaves them to the program) and the
// files of -T lists, in order. Returns whether some -T was given, even an
// empty list.
bool CollectFiles(const Arguments& arguments, maf::NativePathList& paths) {
  bool listed = false;
  const std::vector<Argument>& items = arguments.items();
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].Is("-T")) {
      ReadListFile(items[i].value, arguments.Has("--null"), paths);
      listed = true;
    } else if (items[i].IsOperand()) {
      // An empty name cannot be made absolute; say so plainly.
      if (items[i].text.empty()) throw UsageError{"empty file name"};
      for (const std::filesystem::path& path : console::SourcePaths(items[i].text)) {
        paths.push_back(Absolute(path).native());
      }
    }
  }
  return listed;
}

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

// --- Members named on the command line ------------------------------------

// The arguments of the commands that name members: the archive (the first
// operand) and the MEMBERs (the other operands and the names of -T lists,
// in order).
struct MemberArgs {
  std::optional<std::string> archive;
  std::vector<std::string> members;
  bool listed = false;  // some -T was given, even an empty list
};

MemberArgs ReadMemberArgs(const Arguments& arguments) {
  MemberArgs parsed;
  for (const Argument& item : arguments.items()) {
    if (item.Is("-T")) {
      for (std::string& name : ReadListLines(item.value, arguments.Has("--null"))) {
        parsed.members.push_back(std::move(name));
      }
      parsed.listed = true;
    } else if (!item.IsOperand()) {
      continue;
    } else if (!parsed.archive) {
      parsed.archive = item.text;
    } else {
      parsed.members.push_back(item.text);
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
              const std::vector<std::string>& names, const CodePageChoice& code_page) {
  Chosen chosen;
  chosen.entries = maf::ReadDirectory(source, archive);
  chosen.code_page = code_page.ForEntries(chosen.entries, archive);
  chosen.selection = maf::SelectMembers(chosen.entries, names, chosen.code_page);
  return chosen;
}

Chosen Choose(const std::filesystem::path& archive, const std::vector<std::string>& names,
              const CodePageChoice& code_page) {
  maf::FileSource source(archive);
  return Choose(source, archive, names, code_page);
}

// One error line for each name that chose no member; the exit status.
int ReportUnmatched(const std::filesystem::path& archive,
                    const std::vector<std::string>& unmatched) {
  for (const std::string& name : unmatched) {
    const bool position = name.size() > 1 && name[0] == '#' &&
                          name.find_first_not_of("0123456789", 1) == std::string::npos;
    PrintError(
        maf::NoMemberError(archive, position ? name : "\"" + maf::EscapeText(name) + "\"").what());
  }
  return unmatched.empty() ? 0 : kExitFailure;
}

// --- list -l and list --json ------------------------------------------------

// The length of the well-formed UTF-8 sequence at the start of `text` and
// the code point it encodes, or {0, 0} when the first byte starts none (a
// stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF,
// or a sequence cut short).
std::pair<std::size_t, char32_t> Utf8Sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {length, cp};
}

// `text` as a JSON string: quotes, backslashes and control characters (C0,
// DEL and C1) escaped, and the line and paragraph separators, which some
// JSON readers take for line ends. `text` is UTF-8 as far as it goes; a
// byte that is not part of well-formed UTF-8 (a file name on Linux in
// another encoding) stands for a character JSON cannot hold and is written
// as "\ufffd", one for each such byte, as is the replacement character
// itself, so that a reader can tell the name was not text.
void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  std::size_t at = 0;
  while (at < text.size()) {
    const auto [length, cp] = Utf8Sequence(text.substr(at));
    const char* short_form = length == 0  ? nullptr
                             : cp == '"'  ? "\\\""
                             : cp == '\\' ? "\\\\"
                             : cp == '\n' ? "\\n"
                             : cp == '\r' ? "\\r"
                             : cp == '\t' ? "\\t"
                             : cp == '\b' ? "\\b"
                             : cp == '\f' ? "\\f"
                                          : nullptr;
    const bool escape = length == 0 || short_form != nullptr || cp < 0x20 ||
                        (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0xFFFD;
    const std::size_t width = length == 0 ? 1 : length;
    if (escape) {
      out.append(text.substr(plain, at - plain));
      if (short_form != nullptr) {
        out += short_form;
      } else {
        const char32_t u = length == 0 ? 0xFFFD : cp;
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      }
      plain = at + width;
    }
    at += width;
  }
  out.append(text.substr(plain));
  out += '"';
}

// list -l, or with `json` list --json, of the archive named `archive_arg`.
int ListDetailed(const std::string& archive_arg, bool json, const CodePageChoice& choice) {
  const std::filesystem::path archive = ArgPath(archive_arg);
  maf::FileSource source(archive);
  const maf::CodePage code_page = choice.ForSource(source, archive);
  std::string out;
  out.reserve(2 * kListingBlock);
  if (json) {
    out += "{\"archive\":";
    AppendJsonString(archive_arg, out);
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

// Standard output failed while member data was written to it.
struct OutputFailed {};

}  // namespace

// --- The commands -----------------------------------------------------------

int Cat(const Arguments& arguments) {
  const MemberArgs parsed = ReadMemberArgs(arguments);
  if (!parsed.archive || (parsed.members.empty() && !parsed.listed)) {
    throw UsageError{"cat needs an archive and a member"};
  }
  const std::filesystem::path archive = ArgPath(*parsed.archive);
  maf::FileSource source(archive);
  const Chosen chosen = Choose(source, archive, parsed.members, arguments.code_page());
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

int Add(const Arguments& arguments) {
  const std::vector<Argument>& items = arguments.items();
  if (items.empty() || items[0].text.empty()) throw UsageError{"add needs an archive"};
  if (!IsArchiveName(items[0])) {
    throw UsageError{"add needs an archive before \"" + items[0].text + "\""};
  }
  const std::filesystem::path archive = ArgPath(items[0].text);
  maf::NativePathList paths;
  const bool listed = CollectFiles(arguments, paths);
  if (paths.empty() && !listed) throw UsageError{"add needs files to add (or -T LISTFILE)"};
  maf::WriteOptions options;
  options.notice = PrintNotice;
  options.code_page = arguments.code_page().ForArchive(archive);
  maf::AddToArchive(archive, maf::PathList(paths.begin(), paths.end()), options);
  return 0;
}

int Delete(const Arguments& arguments) {
  const MemberArgs parsed = ReadMemberArgs(arguments);
  if (!parsed.archive || (parsed.members.empty() && !parsed.listed)) {
    throw UsageError{"delete needs an archive and members to delete (or -T LISTFILE)"};
  }
  const std::filesystem::path archive = ArgPath(*parsed.archive);
  const Chosen chosen = Choose(archive, parsed.members, arguments.code_page());
  if (!chosen.selection.indices.empty()) {
    maf::WriteOptions options;
    options.code_page = chosen.code_page;
    options.notice = PrintNotice;
    maf::DeleteFromArchive(archive, chosen.selection.indices, options);
  }
  return ReportUnmatched(archive, chosen.selection.unmatched);
}

namespace {

// The one member that `name` chooses in `archive`, for the edits of a
// single member; none, after the error line, when it chooses none or
// several (exit status `status`).
struct OneMember {
  std::optional<std::size_t> index;
  maf::CodePage code_page = maf::CodePage::Default();
  int status = 0;
};

OneMember ChooseOne(const std::filesystem::path& archive, const std::string& name,
                    const CodePageChoice& code_page) {
  const Chosen chosen = Choose(archive, {name}, code_page);
  OneMember one;
  one.code_page = chosen.code_page;
  if (chosen.selection.indices.empty()) {
    one.status = ReportUnmatched(archive, {name});
  } else if (chosen.selection.indices.size() > 1) {
    PrintError("\"" + maf::EscapeText(name) + "\" names " +
               std::to_string(chosen.selection.indices.size()) + " members of \"" +
               maf::ExpandedPath(archive) +
               "\"; name one by its position (#N, as list -l shows it)");
    one.status = kExitFailure;
  } else {
    one.index = chosen.selection.indices[0];
  }
  return one;
}

}  // namespace

int Rename(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  if (operands.size() != 3) throw UsageError{"rename needs an archive, a member and a new name"};
  if (operands[2].empty()) throw UsageError{"rename needs a new name that is not empty"};
  const std::filesystem::path archive = ArgPath(operands[0]);
  const OneMember member = ChooseOne(archive, operands[1], arguments.code_page());
  if (!member.index) return member.status;
  maf::WriteOptions options;
  options.code_page = member.code_page;
  options.notice = PrintNotice;
  maf::RenameMember(archive, *member.index, maf::Utf8ToUtf16(operands[2]), options);
  return 0;
}

int Replace(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  if (operands.size() != 3) throw UsageError{"replace needs an archive, a member and a file"};
  if (operands[2].empty()) throw UsageError{"empty file name"};
  const std::filesystem::path archive = ArgPath(operands[0]);
  const OneMember member = ChooseOne(archive, operands[1], arguments.code_page());
  if (!member.index) return member.status;
  maf::WriteOptions options;
  options.code_page = member.code_page;
  options.notice = PrintNotice;
  maf::ReplaceMember(archive, *member.index, ArgPath(operands[2]), options);
  return 0;
}

int Pack(const Arguments& arguments) {
  const std::vector<Argument>& items = arguments.items();
  if (items.empty() || items[0].text.empty()) throw UsageError{"pack needs an archive name"};
  if (!IsArchiveName(items[0])) {
    throw UsageError{"pack needs an archive name before \"" + items[0].text + "\" (write ./" +
                     items[0].text + " for an archive of that name)"};
  }
  const std::filesystem::path archive = ArgPath(items[0].text);
  if (const std::optional<std::string> other = arguments.Value("--from")) {
    if (other->empty()) throw UsageError{"--from needs an archive"};
    if (items.size() != 2) throw UsageError{"pack --from takes no other files"};
    return PackFrom(archive, ArgPath(*other), arguments.code_page());
  }
  maf::NativePathList paths;
  const bool listed = CollectFiles(arguments, paths);
  // "maf pack *.doc" matching a single document must not replace it with an
  // empty archive; an empty archive is made on purpose with an empty list.
  if (paths.empty() && !listed) throw UsageError{"pack needs files to pack (or -T LISTFILE)"};
  maf::WriteOptions options;
  options.code_page = arguments.code_page().ForNewArchive();
  options.notice = PrintNotice;
  maf::WriteArchiveNative(archive, paths, options);
  return 0;
}

int List(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  if (operands.size() != 1) throw UsageError{"list needs exactly one archive"};
  const bool json = arguments.Has("--json");
  if (json && arguments.Has("-l")) throw UsageError{"list takes -l or --json, not both"};
  if (json || arguments.Has("-l")) return ListDetailed(operands[0], json, arguments.code_page());
  const std::filesystem::path archive = ArgPath(operands[0]);
  maf::FileSource source(archive);
  const maf::CodePage code_page = arguments.code_page().ForSource(source, archive);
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

int Extract(const Arguments& arguments) {
  const MemberArgs parsed = ReadMemberArgs(arguments);
  if (!parsed.archive) throw UsageError{"extract needs an archive"};
  const std::filesystem::path archive = ArgPath(*parsed.archive);
  const std::filesystem::path destination = ArgPath(arguments.Value("-C").value_or("."));
  const bool verbose = arguments.Has("-v");
  const bool full_paths = arguments.Has("--full-paths");
  if (arguments.Has("--salvage")) {
    if (!parsed.members.empty() || parsed.listed) {
      throw UsageError{"extract --salvage takes every member it can; name none"};
    }
    return ExtractSalvage(archive, destination, verbose, full_paths,
                          arguments.code_page().ForArchive(archive));
  }
  maf::ExtractOptions options;
  options.full_paths = full_paths;
  if (verbose) {
    options.written = [](const std::filesystem::path& path) {
      Print(stdout, maf::EscapedPath(path) + "\n");
    };
  }
  if (parsed.members.empty() && !parsed.listed) {
    options.code_page = arguments.code_page().ForArchive(archive);
    maf::ExtractArchive(archive, destination, options);
    return 0;
  }
  const Chosen chosen = Choose(archive, parsed.members, arguments.code_page());
  options.code_page = chosen.code_page;
  maf::ExtractMembers(archive, chosen.selection.indices, destination, options);
  return ReportUnmatched(archive, chosen.selection.unmatched);
}

int Verify(const Arguments& arguments) {
  const std::vector<std::string> operands = arguments.Operands();
  if (operands.size() != 1) throw UsageError{"verify needs exactly one archive"};
  const std::filesystem::path archive = ArgPath(operands[0]);
  const maf::ArchiveCheck check =
      maf::CheckArchive(archive, arguments.code_page().ForArchive(archive));
  if (!check.sound()) {
    PrintFaults(archive, check.faults);
    return kExitFailure;
  }
  Print(stdout, maf::EscapedPath(archive) + ": sound, " + std::to_string(check.summary.count) +
                    " members, " + std::to_string(check.summary.data_size) + " bytes of data\n");
  return 0;
}

}  // namespace cli

namespace {

int Run(const std::vector<std::string>& args) {
  const cli::CommandTable& table = cli::Table();
  const cli::CommandLine line = cli::ScanCommandLine(args, table);
  switch (line.request) {
    case cli::CommandLine::Request::kUsage:
      console::Print(stdout, cli::UsageText(table));
      return 0;
    case cli::CommandLine::Request::kVersion:
      console::Print(stdout, "maf (Quorvel) " QUORVEL_VERSION "\n");
      return 0;
    case cli::CommandLine::Request::kCommandHelp:
      console::Print(stdout, cli::CommandHelp(*line.command, table));
      return 0;
    case cli::CommandLine::Request::kRun:
      break;
  }
  if (line.command->needs_extras != nullptr && line.command->needs_extras(line.arguments)) {
    cli::RunInExtras(args);  // returns only where there is no helper to run
  }
  return line.command->run(line.arguments);
}

// Output that did not reach its destination (a full disk, for example)
// makes the command fail instead of succeeding with its output cut short.
int FinishOutput(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  console::Print(stderr, "maf: Cannot write to standard output. " +
                             maf::SystemErrorText(console::LastOutputError()) + "\n");
  return status == 0 ? kExitFailure : status;
}

}  // namespace

namespace console {

int Main(std::vector<std::string> args) {
  int status = 0;
  try {
    status = Run(args);
  } catch (const cli::UsageError& e) {
    cli::PrintError(e.message);
    Print(stderr, "Try 'maf --help'.\n");
    status = kExitUsage;
  } catch (const maf::ArchiveError& e) {
    cli::PrintError(maf::UserMessage(e));
    status = kExitFailure;
  } catch (const std::exception& e) {
    cli::PrintError(e.what());
    status = kExitFailure;
  }
  return FinishOutput(status);
}

}  // namespace console
