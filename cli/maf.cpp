// maf: the command-line companion of Quorvel. It parses the command line,
// calls the archive library and prints the result; nothing more.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "extract.h"
#include "names.h"
#include "reader.h"
#include "writer.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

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
    "  maf list ARCHIVE              print each member's size and stored name\n"
    "  maf extract ARCHIVE [-C DIR] [-v]\n"
    "                                write every member into DIR (default: the\n"
    "                                current folder); -v prints each path written\n"
    "  maf verify ARCHIVE            check that the archive is sound\n"
    "\n"
    "Options:\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "The archive name is used as given. Existing files are never overwritten\n"
    "by extract: a numbered name such as \"a (2).txt\" is chosen instead.\n";

struct UsageError {
  std::string message;
};

// Arguments and list files are UTF-8 here (on Windows, converted from the
// UTF-16 command line).
std::filesystem::path ArgPath(const std::string& arg) {
#ifdef _WIN32
  return maf::Utf16ToPath(maf::Utf8ToUtf16(arg));
#else
  return arg;
#endif
}

// Writes UTF-8 text: as it is, or on a Windows console as UTF-16, which the
// console shows whatever its code page.
void Print(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
  const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
    std::fflush(stream);
    const std::u16string wide = maf::Utf8ToUtf16(text);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
#endif
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The system's number for the failure of the last open by the C library.
int LastOpenError() {
#ifdef _WIN32
  return static_cast<int>(GetLastError());
#else
  return errno;
#endif
}

// `path` made absolute against the current folder; on POSIX systems the
// folder is asked for once, not once for every file of a long list.
std::filesystem::path Absolute(const std::filesystem::path& path) {
#ifdef _WIN32
  return std::filesystem::absolute(path);
#else
  static const std::filesystem::path current = std::filesystem::current_path();
  return path.is_absolute() ? path : current / path;
#endif
}

void ReadListFile(const std::string& list_file, maf::NativePathList& paths) {
  std::ifstream file_stream;
  std::istream* in = &std::cin;
  if (list_file != "-") {
    file_stream.open(ArgPath(list_file), std::ios::binary);
    if (!file_stream) throw maf::OpenError(ArgPath(list_file), LastOpenError());
    in = &file_stream;
  }
  std::string line;
  while (std::getline(*in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    paths.push_back(Absolute(ArgPath(line)).native());
  }
}

int Pack(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) throw UsageError{"pack needs an archive name"};
  const std::filesystem::path archive = ArgPath(args[0]);
  maf::NativePathList paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-T") {
      if (i + 1 >= args.size()) throw UsageError{"-T needs a list file"};
      ReadListFile(args[++i], paths);
    } else {
      // An empty name cannot be made absolute; say so plainly.
      if (args[i].empty()) throw UsageError{"empty file name"};
      paths.push_back(Absolute(ArgPath(args[i])).native());
    }
  }
  maf::WriteArchiveNative(archive, paths);
  return 0;
}

// Error lines: "maf: MESSAGE", on one line whatever names the message holds.
void PrintError(const std::string& message) {
  Print(stderr, "maf: " + maf::EscapeControls(message) + "\n");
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-C") {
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
  throw UsageError{"unknown command \"" + command + "\""};
}

// Output that did not reach its destination (a full disk, for example)
// makes the command fail instead of succeeding with its output cut short.
int FinishOutput(int status) {
  errno = 0;
#ifdef _WIN32
  SetLastError(0);
#endif
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
#ifdef _WIN32
  const int error = GetLastError() != 0 ? static_cast<int>(GetLastError()) : ERROR_WRITE_FAULT;
#else
  const int error = errno != 0 ? errno : EIO;
#endif
  Print(stderr, "maf: Cannot write to standard output. " + maf::SystemErrorText(error) + "\n");
  return status == 0 ? kExitFailure : status;
}

int Main(std::vector<std::string> args) {
  int status = 0;
  try {
    status = Run(std::move(args));
  } catch (const UsageError& e) {
    PrintError(e.message);
    Print(stderr, "Try 'maf --help'.\n");
    status = kExitUsage;
  } catch (const maf::SourceError& e) {
    // The message names no file; the path says which one.
    PrintError(maf::ExpandedPath(e.path()) + ": " + e.what());
    status = kExitFailure;
  } catch (const std::exception& e) {
    PrintError(e.what());
    status = kExitFailure;
  }
  return FinishOutput(status);
}

}  // namespace

#ifdef _WIN32
// The command line as the system holds it, in UTF-16; output is UTF-8 bytes
// with bare line feeds, as on other systems, unless it goes to a console.
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(maf::Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
  return Main(std::move(args));
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
