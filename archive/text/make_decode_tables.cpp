// Writes the decoding tables of the single-byte code pages, taken from
// ICU, as C++ source: decode_tables.inc, with one DecodeTable for each of
// kSingleByteCodePages. Run at build time, so that decoding names in
// these code pages needs no ICU at run time.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "text/icu_tables.h"

namespace {

using maf::detail::DecodeTable;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Fails the build with `what` when a table does not come out as expected.
[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "make_decode_tables: " << what << '\n';
  std::exit(1);
}

DecodeTable Decode(unsigned code_page) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, ConverterCloser> converter(
      ucnv_open(maf::detail::IcuName(code_page), &status));
  if (U_FAILURE(status)) Fail("ICU has no table for code page " + std::to_string(code_page));
  // The same mappings as converting a whole name: fallbacks included.
  ucnv_setFallback(converter.get(), true);
  DecodeTable table{};
  table.code_page = code_page;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar unit[2] = {};
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    const int32_t n = ucnv_toUChars(converter.get(), unit, 2, &byte, 1, &status);
    if (U_FAILURE(status) || n != 1) {
      Fail("byte " + std::to_string(b) + " of code page " + std::to_string(code_page) +
           " is not one character");
    }
    const char16_t shown = maf::detail::ShownAs(static_cast<char16_t>(unit[0]));
    table.utf16[b] = shown;
    char utf8[4] = {};
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &length, reinterpret_cast<const UChar*>(&shown), 1, &status);
    if (U_FAILURE(status) || length < 1 || length > 3) Fail("no UTF-8 form for a byte");
    for (int32_t i = 0; i < length; ++i) table.utf8[b].bytes[i] = utf8[i];
    table.utf8[b].length = static_cast<unsigned char>(length);
  }
  return table;
}

void Write(std::ostream& out, const DecodeTable& table) {
  out << "    {" << table.code_page << ",\n     {{";
  for (unsigned b = 0; b < 256; ++b) {
    out << (b % 8 == 0 ? "\n      " : " ") << "0x" << std::hex
        << static_cast<unsigned>(table.utf16[b]) << std::dec << ',';
  }
  out << "}},\n     {{";
  for (unsigned b = 0; b < 256; ++b) {
    const maf::detail::Utf8Form& form = table.utf8[b];
    out << (b % 4 == 0 ? "\n      " : " ") << "{{";
    for (const char c : form.bytes) {
      out << "'\\x" << std::hex << static_cast<unsigned>(static_cast<unsigned char>(c)) << std::dec
          << "',";
    }
    out << "}, " << static_cast<int>(form.length) << "},";
  }
  out << "}}},\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) Fail("usage: make_decode_tables OUTPUT");
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Made by make_decode_tables from ICU " U_ICU_VERSION
         "'s tables.\n"
         "inline constexpr maf::detail::DecodeTable kDecodeTables[] = {\n";
  for (const unsigned code_page : maf::detail::kSingleByteCodePages) Write(out, Decode(code_page));
  out << "};\n";
  out.close();
  if (!out) Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
