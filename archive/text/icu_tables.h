// What ICU calls the tables that match Windows' own code pages, and how a
// decoded byte is shown. Shared by the code-page conversion and the program
// that builds the single-byte decoding tables from ICU at build time.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

namespace maf::detail {

// ICU's names for the tables that match Windows' own.
inline const char* IcuName(unsigned code_page) {
  switch (code_page) {
    // What ZIP names not marked as UTF-8 are in, by that format.
    case 437:
      return "ibm-437_P100-1995";
    case 866:
      return "ibm-866_P100-1995";
    case 874:
      return "windows-874-2000";
    case 932:
      return "ibm-943_P15A-2003";
    case 936:
      return "windows-936-2000";
    case 949:
      return "windows-949-2000";
    case 950:
      return "windows-950-2000";
  }
  static const std::array<std::string, 9> kWindows = [] {
    std::array<std::string, 9> names;
    for (unsigned i = 0; i < names.size(); ++i) names[i] = "windows-" + std::to_string(1250 + i);
    return names;
  }();
  if (code_page >= 1250 && code_page <= 1258) return kWindows[code_page - 1250].c_str();
  throw std::invalid_argument("code page " + std::to_string(code_page) + " is not available");
}

// No Windows code page gives a byte a C1 control, but ICU maps their
// undefined bytes (0x98 in windows-1251, 0x81 in windows-1252, ...) to the
// C1 control of the same number all the same. An undefined byte is shown
// as the replacement character instead.
constexpr char16_t ShownAs(char16_t decoded) {
  return decoded >= 0x80 && decoded <= 0x9F ? u'\uFFFD' : decoded;
}

// The code pages with one byte a character, whose decoding is a table
// built into the program.
constexpr std::array<unsigned, 11> kSingleByteCodePages = {866,  874,  1250, 1251, 1252, 1253,
                                                           1254, 1255, 1256, 1257, 1258};

// A byte's form in UTF-8: at most three bytes, as every byte of a
// single-byte code page decodes to one character of the Basic
// Multilingual Plane.
struct Utf8Form {
  std::array<char, 3> bytes;
  unsigned char length;
};

// How each byte of one single-byte code page decodes.
struct DecodeTable {
  unsigned code_page;
  std::array<char16_t, 256> utf16;
  std::array<Utf8Form, 256> utf8;
};

}  // namespace maf::detail
