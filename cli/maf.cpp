// maf: the command-line companion of Quorvel. It parses the command line,
// calls the archive library and prints the result; nothing more.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "codepage.h"
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "extract.h"
#include "names.h"
#include "reader.h"
#include "writer.h"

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
    "  maf extract ARCHIVE [-C DIR] [-v]\n"
    "                                write every member into DIR (default: the\n"
    "                                current folder); -v prints each path written\n"
    "  maf extract --salvage ARCHIVE [-C DIR] [-v]\n"
    "                                every member a damaged archive still holds\n"
    "                                (whole, inside the file, overlapping nothing);\n"
    "                                each lost member is named on standard error\n"
    "  maf verify ARCHIVE            check that the archive is sound\n"
    "  maf diff ARCHIVE [DIR]        compare each member with the file it was packed\n"
    "                                from (its stored path), or with the file in DIR\n"
    "                                that extract would write it to; one line each:\n"
    "                                identical, differs at offset N, of another size,\n"
    "                                missing on disk; exit 0 only when all identical\n"
    "  maf mount ARCHIVE MOUNTPOINT  show the members as read-only files in the folder\n"
    "                                MOUNTPOINT (FUSE), named as extract names them,\n"
    "                                until it is unmounted (fusermount3) or Ctrl+C\n"
    "  maf convert ARCHIVE OUTPUT    write the members into OUTPUT, a ZIP, tar, tar.gz,\n"
    "                                tar.xz, tar.bz2 or 7z archive by its ending, named\n"
    "                                as extract names them\n"
    "\n"
    "Options:\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "The archive name is used as given. Existing files are never overwritten\n"
    "by extract: a numbered name such as \"a (2).txt\" is chosen instead.\n";

using cli::UsageError;

using console::Absolute;
using console::ArgPath;
using console::Print;

std::string PathText(const std::filesystem::path& path) { return maf::PathToUtf8(path); }

// The files a list file names, one a line, read in the encoding the list
// is in (console::ListFileText). Blank lines are skipped.
void ReadListFile(const std::string& list_file, maf::NativePathList& paths) {
  const std::string content = console::ListFileText(console::ReadWholeFile(list_file));
  std::string_view rest(content);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    paths.push_back(Absolute(ArgPath(std::string(line))).native());
  }
}

using cli::PrintError;

int Pack(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) throw UsageError{"pack needs an archive name"};
  // A forgotten archive name would otherwise make the first option or file
  // the archive ("maf pack -T list.txt" writing a file named "-T").
  if (args[0][0] == '-') {
    throw UsageError{"pack needs an archive name before \"" + args[0] + "\" (write ./" + args[0] +
                     " for an archive of that name)"};
  }
  const std::filesystem::path archive = ArgPath(args[0]);
  maf::NativePathList paths;
  bool listed = false;
  std::string from;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--from") {
      if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError{"--from needs an archive"};
      from = args[++i];
    } else if (args[i] == "-T") {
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
  if (!from.empty()) {
    if (!paths.empty() || listed) throw UsageError{"pack --from takes no other files"};
    return cli::PackFrom(archive, ArgPath(from));
  }
  // "maf pack *.doc" matching a single document must not replace it with an
  // empty archive; an empty archive is made on purpose with an empty list.
  if (paths.empty() && !listed) throw UsageError{"pack needs files to pack (or -T LISTFILE)"};
  maf::WriteArchiveNative(archive, paths, {},
                          [](std::string_view notice) { PrintError(std::string(notice)); });
  return 0;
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

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"list needs exactly one archive"};
  const std::filesystem::path archive = ArgPath(args[0]);
  maf::FileSource source(archive);
  std::string out;
  out.reserve(1u << 17);
  const std::vector<maf::ArchiveFault> faults =
      maf::ListArchive(source, archive, [&out](const maf::TFileNfo& entry) {
        out += std::to_string(entry.size);
        out += '\t';
        maf::AppendEscapedName(entry.fn, out);
        out += '\n';
        if (out.size() >= (1u << 16)) {
          Print(stdout, out);
          out.clear();
        }
      });
  Print(stdout, out);
  PrintFaults(archive, faults);
  return faults.empty() ? 0 : kExitFailure;
}

int Extract(const std::vector<std::string>& args) {
  std::string archive;
  std::filesystem::path destination = ".";
  bool verbose = false;
  bool salvage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--salvage") {
      salvage = true;
    } else if (args[i] == "-C") {
      if (i + 1 >= args.size()) throw UsageError{"-C needs a folder"};
      destination = ArgPath(args[++i]);
    } else if (args[i] == "-v") {
      verbose = true;
    } else if (archive.empty()) {
      archive = args[i];
    } else {
      throw UsageError{"extract takes one archive"};
    }
  }
  if (archive.empty()) throw UsageError{"extract needs an archive"};
  if (salvage) return cli::ExtractSalvage(ArgPath(archive), destination, verbose);
  maf::WrittenCallback written;
  if (verbose) {
    written = [](const std::filesystem::path& path) {
      Print(stdout, maf::EscapedPath(path) + "\n");
    };
  }
  maf::ExtractArchive(ArgPath(archive), destination, {}, written);
  return 0;
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"verify needs exactly one archive"};
  const std::filesystem::path archive = ArgPath(args[0]);
  const maf::ArchiveCheck check = maf::CheckArchive(archive);
  if (!check.sound()) {
    PrintFaults(archive, check.faults);
    return kExitFailure;
  }
  Print(stdout, maf::EscapedPath(archive) + ": sound, " + std::to_string(check.summary.count) +
                    " members, " + std::to_string(check.summary.data_size) + " bytes of data\n");
  return 0;
}

int Run(std::vector<std::string> args) {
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
  if (command == "diff") return cli::Diff(args);
  if (command == "mount") return cli::Mount(args);
  if (command == "convert") return cli::Convert(args);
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
