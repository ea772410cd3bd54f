// What maf needs of the system it runs on: its arguments, its output, paths
// as typed. One file per system implements it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Runs maf on the arguments after the program name (UTF-8).
int Main(std::vector<std::string> args);

// A path typed as an argument or in a list file (UTF-8).
std::filesystem::path ArgPath(const std::string& arg);

// The files that a file argument of pack names: the path itself, or on
// Windows, whose shells leave patterns to the program, the files (not
// folders) that a "*" or "?" in its last part matches, in name order.
// Throws maf::ArchiveError naming the pattern when it matches no file, and
// maf::SourceError when its folder cannot be read.
std::vector<std::filesystem::path> SourcePaths(const std::string& arg);

// `path` made absolute against the current folder, with "." and ".."
// resolved as maf::AbsolutePath does. On POSIX systems the
// folder is asked for once, not once for every file of a long list; on
// Windows the system does it, keeping \\server\share\ and \\?\ paths what
// they are.
std::filesystem::path Absolute(const std::filesystem::path& path);

// Writes UTF-8 text: as it is, or on a Windows console as UTF-16, which the
// console shows whatever its code page.
void Print(std::FILE* stream, std::string_view text);

// The whole content of the file at `path`, or of standard input for "-".
// Throws maf::OpenError with the system's text when it cannot be opened or
// read (a folder, no permission).
std::string ReadWholeFile(const std::string& path);

// The text of a list file (the bytes ReadWholeFile gave) as UTF-8, without
// a byte-order mark. On Windows a list with a mark may also be UTF-16 (as
// Windows PowerShell writes), and one without is UTF-8 when it is valid
// UTF-8 and otherwise in the ANSI code page. Elsewhere names are bytes and
// are kept as they are.
std::string ListFileText(std::string content);

// The system's number for the last failure of standard output, or a
// general input/output error when the system recorded none.
int LastOutputError();

}  // namespace console
