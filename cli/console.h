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

// `path` made absolute against the current folder, which is asked for once,
// not once for every file of a long list.
std::filesystem::path Absolute(const std::filesystem::path& path);

// Writes UTF-8 text: as it is, or on a Windows console as UTF-16, which the
// console shows whatever its code page.
void Print(std::FILE* stream, std::string_view text);

// The whole content of the file at `path`, or of standard input for "-".
// Throws maf::OpenError with the system's text when it cannot be opened or
// read (a folder, no permission).
std::string ReadWholeFile(const std::string& path);

// The system's number for the last failure of standard output, or a
// general input/output error when the system recorded none.
int LastOutputError();

}  // namespace console
