// Conversion between the text of the windows (UTF-16) and the byte strings
// stored in MAF names, which are in a Windows code page: by default the
// system's ANSI code page, or windows-1251 where the platform has none.
// Nothing else in the program knows about code pages.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maf/paths.h"
#include "maf/unicode.h"

namespace maf {

// The most bytes a stored name has: what one record's name field holds.
inline constexpr std::size_t kMaxNameBytes = 255;

// A code page that names are stored in, by its Windows number (1251). A
// plain value: cheap to copy and to hand to a worker thread.
class CodePage {
 public:
  constexpr explicit CodePage(unsigned number) : number_(number) {}

  // The code page names are read and written in when none is chosen: the
  // system's ANSI code page on Windows, windows-1251 elsewhere.
  static CodePage Default();

  // The code pages that can be chosen by name on every system, in the order
  // a menu lists them: 1250 to 1258, 866, 874, 932, 936, 949, 950.
  static std::span<const CodePage> Supported();

  // The code page a user names: its number ("1252"), its usual names
  // ("windows-1252", "cp1252", "cp866", "ibm866", "shift_jis", "gbk",
  // "big5", ...), letter case ignored. Empty when it names none of
  // Supported().
  static std::optional<CodePage> Parse(std::string_view name);

  unsigned number() const { return number_; }

  // Its usual name: "windows-1251", "cp866", "windows-874", "shift_jis",
  // "gbk", "windows-949", "big5"; "cpN" for another system code page.
  std::string Name() const;

  // True for the code pages with one byte a character (all but the East
  // Asian ones, where a character takes one or two).
  bool IsSingleByte() const;

  bool operator==(const CodePage&) const = default;

 private:
  unsigned number_;
};

// UTF-16 text to code-page bytes, as stored in a record's `fn`: at most the
// first 255 code units are converted; a character without an exact
// equivalent becomes its best-fit character where one exists, otherwise "?"
// (also where the best fit is one of \ / : . * ? " < > |, which would give
// the path another structure: a fullwidth backslash is never a separator);
// a result longer than 255 bytes (a double-byte code page) keeps the whole
// characters that fit in 255 bytes, never half of one.
std::string EncodeName(std::u16string_view text, CodePage code_page);
std::string EncodeName(std::u16string_view text);  // in CodePage::Default()

// The same conversion of the whole text, without any limit of length: for
// measuring and for building names piece by piece.
std::string EncodeText(std::u16string_view text, CodePage code_page);

// Code-page bytes back to UTF-16. Bytes with no meaning in the code page
// become U+FFFD (or the character the system maps them to).
std::u16string DecodeName(std::string_view bytes, CodePage code_page);
std::u16string DecodeName(std::string_view bytes);  // in CodePage::Default()

// The stored name decoded for showing on a terminal or in a log: UTF-8.
// Appends to `out`, so that long listings build one buffer.
void AppendNameUtf8(std::string_view bytes, std::string& out, CodePage code_page);
void AppendNameUtf8(std::string_view bytes, std::string& out);  // in CodePage::Default()
inline std::string NameToUtf8(std::string_view bytes, CodePage code_page) {
  std::string out;
  AppendNameUtf8(bytes, out, code_page);
  return out;
}
inline std::string NameToUtf8(std::string_view bytes) {
  std::string out;
  AppendNameUtf8(bytes, out);
  return out;
}

// What the detector made of a set of names.
struct CodePageGuess {
  // The code page to read the names in: the detected one when `confident`,
  // otherwise CodePage::Default().
  CodePage code_page = CodePage::Default();
  // False when the guess is weak: too little non-ASCII text, a character
  // set that is none of CodePage::Supported(), names that do not decode
  // cleanly in it, or no detector in this build.
  bool confident = false;
  // What the detector answered ("WINDOWS-1251", "SHIFT_JIS"), empty when it
  // gave no answer; for messages.
  std::string detected;
  // When the guess is weak: the code pages of CodePage::Supported() that
  // read every name as plausible text (letters of one script a word, no
  // stray symbols), the likeliest first: the detector's answer when it is
  // one of them, then by how few doubtful characters they read, then in
  // the order of Supported(). A guess is weak when the names are too few to
  // tell these apart (fewer than 16 bytes outside ASCII) or the detector's
  // answer reads worse than another. Empty for a strong guess, and when no
  // code page reads the names plausibly.
  std::vector<CodePage> candidates;
};

// True where a detector can be used: libuchardet, loaded by the first call
// (on Linux; the Windows builds have none). DetectCodePage then guesses,
// and otherwise always returns a weak guess.
bool CanDetectCodePage();

// Guesses the code page of stored names (code-page bytes) from all of them
// together. Reads at most the first few megabytes of names.
CodePageGuess DetectCodePage(const std::vector<std::string_view>& names);

}  // namespace maf
