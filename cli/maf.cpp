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

std::string PathText(const std::filesystem::path& path) {
  return maf::Utf16ToUtf8(maf::PathToUtf16(path));
}

void ReadListFile(const std::string& list_file, maf::PathList& paths) {
  std::ifstream file_stream;
  std::istream* in = &std::cin;
  if (list_file != "-") {
    file_stream.open(list_file, std::ios::binary);
    if (!file_stream) throw maf::OpenError(list_file, errno);
    in = &file_stream;
  }
  std::string line;
  while (std::getline(*in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    paths.push_back(std::filesystem::absolute(line));
  }
}

int Pack(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) throw UsageError{"pack needs an archive name"};
  const std::filesystem::path archive = args[0];
  maf::PathList paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-T") {
      if (i + 1 >= args.size()) throw UsageError{"-T needs a list file"};
      ReadListFile(args[++i], paths);
    } else {
      // An empty name cannot be made absolute; say so plainly.
      if (args[i].empty()) throw UsageError{"empty file name"};
      paths.push_back(std::filesystem::absolute(args[i]));
    }
  }
  maf::WriteArchive(archive, paths);
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"list needs exactly one archive"};
  maf::FileSource source(args[0]);
  const std::vector<maf::TFileNfo> entries = maf::ReadDirectory(source, args[0]);
  std::string out;
  out.reserve(entries.size() * 64);
  for (const maf::TFileNfo& entry : entries) {
    out += std::to_string(entry.size);
    out += '\t';
    out += maf::NameToUtf8(entry.fn);
    out += '\n';
    if (out.size() >= (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  std::string archive;
  std::filesystem::path destination = ".";
  bool verbose = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-C") {
      if (i + 1 >= args.size()) throw UsageError{"-C needs a folder"};
      destination = args[++i];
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
      std::printf("%s\n", PathText(path).c_str());
    };
  }
  maf::ExtractArchive(archive, destination, {}, written);
  return 0;
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError{"verify needs exactly one archive"};
  const maf::ArchiveSummary summary = maf::VerifyArchive(args[0]);
  std::printf("%s: sound, %d members, %llu bytes of data\n", args[0].c_str(), summary.count,
              static_cast<unsigned long long>(summary.data_size));
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) throw UsageError{"no command given"};
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("maf (Quorvel) %s\n", QUORVEL_VERSION);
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
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "maf: Cannot write to standard output. %s\n",
               maf::SystemErrorText(error).c_str());
  return status == 0 ? kExitFailure : status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  try {
    status = Run(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "maf: %s\nTry 'maf --help'.\n", e.message.c_str());
    status = kExitUsage;
  } catch (const maf::SourceError& e) {
    // The message names no file; the path says which one.
    std::fprintf(stderr, "maf: %s: %s\n", maf::ExpandedPath(e.path()).c_str(), e.what());
    status = kExitFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "maf: %s\n", e.what());
    status = kExitFailure;
  }
  return FinishOutput(status);
}
