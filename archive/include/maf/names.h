// Texts derived from names and sizes: what the lists show and what files
// extraction creates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "maf/codepage.h"

namespace maf {

// The part of a path after its last backslash or colon (and, on POSIX
// systems, slash); the whole path when it has none. C:\a\b.txt -> b.txt.
std::u16string DisplayName(std::u16string_view path);

// Decimal byte count followed by " bytes": 512 -> "512 bytes".
std::string SizeText(std::int64_t size);

// A name for a file that extraction creates from a stored member name
// (code-page bytes): its display name with every separator treated as
// such, control and reserved characters replaced by "_", trailing dots and
// blanks dropped, names reserved on Windows prefixed with "_", an empty
// result named "unnamed", and cut to a length every file system takes. The
// result is UTF-8, never empty, never "." or "..", and holds no separator.
std::string SafeFileName(std::string_view stored_name, CodePage code_page);
std::string SafeFileName(std::string_view stored_name);  // in CodePage::Default()

// The folders and the file name that extraction with full paths creates for
// a stored name, each a name for Folder (UTF-8, no separator, never empty,
// "." or ".."): the stored folders, with a drive letter ("C:"), a UNC or
// device prefix ("\\server\share", "\\?\", "\\?\UNC\server\share"),
// leading separators and every "." and ".." segment dropped, each made safe
// by the rules of SafeFileName (a segment left empty is dropped), then
// SafeFileName of the stored name. Folders are split where DisplayName
// splits: a name stored from a POSIX path ("/home/u/a.txt") at slashes
// only, any other at backslashes, slashes and colons.
std::vector<std::string> SafeRelativePath(std::string_view stored_name, CodePage code_page);

// The n-th alternative to a taken name: "a.txt" -> "a (2).txt" for n = 2.
std::string NumberedName(const std::string& name, int n);

// UTF-8 text made safe to print on a terminal or inside a one-line
// message: C0 controls, DEL and the C1 controls U+0080..U+009F are written
// as "\n", "\t", "\r", "\e" or, for the others, "\ooo" for each byte of
// their encoding (U+009B is "\302\233"), and a backslash as "\\", so that the
// original bytes can be told from the text. A byte that is not part of
// well-formed UTF-8 is written as "\ooo" too. Everything else, non-ASCII
// letters included, stays as it is.
std::string EscapeText(std::string_view utf8);
void AppendEscapedText(std::string_view utf8, std::string& out);

// The same, but backslashes stay as they are: for whole messages whose
// names are already escaped, and for paths whose backslashes separate
// folders.
std::string EscapeControls(std::string_view utf8);

// A stored name (code-page bytes) as listings and messages show it:
// decoded to UTF-8 from `code_page` (by default CodePage::Default()) and
// escaped with EscapeText. Appends to `out`, so that long listings build
// one buffer.
void AppendEscapedName(std::string_view stored_name, std::string& out, CodePage code_page);
void AppendEscapedName(std::string_view stored_name, std::string& out);
std::string EscapedName(std::string_view stored_name, CodePage code_page);
std::string EscapedName(std::string_view stored_name);

// A path of this system as maf shows it: UTF-8 with control characters
// escaped, and backslashes too where they can be part of a file name (not
// on Windows, where they only separate folders).
std::string EscapedPath(const std::filesystem::path& path);

}  // namespace maf
