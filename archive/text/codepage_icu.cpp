// Code-page conversion through ICU, with windows-1251 as the default code
// page. Names in the single-byte code pages decode through tables built
// from ICU's at build time; ICU itself is loaded only to encode names
// outside ASCII, to decode double-byte code pages, and for best fit.
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "maf/codepage.h"
#include "system/icu_library.h"
#include "text/icu_tables.h"

namespace maf {
namespace {

#include "text/decode_tables.inc"

using detail::Icu;

struct ConverterCloser {
  void operator()(UConverter* c) const { Icu().close_converter(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The built-in table of a single-byte code page; null for the others.
const detail::DecodeTable* TableOf(CodePage code_page) {
  for (const detail::DecodeTable& table : kDecodeTables) {
    if (table.code_page == code_page.number()) return &table;
  }
  return nullptr;
}

// ICU converters keep state and are not thread-safe: one per thread and
// code page.
UConverter* Converter(CodePage code_page) {
  thread_local std::map<unsigned, ConverterPtr> converters;
  ConverterPtr& slot = converters[code_page.number()];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(Icu().open_converter(detail::IcuName(code_page.number()), &status));
    if (U_FAILURE(status) || !c) {
      converters.erase(code_page.number());
      throw std::runtime_error(code_page.Name() + " converter unavailable");
    }
    slot = std::move(c);
  }
  return slot.get();
}

// Converts `text` with no substitution, and with the table's fallback
// mappings (U+FF0F FULLWIDTH SOLIDUS to "/", for one) only when `fallback`;
// returns false when some character has no mapping.
bool ConvertExact(std::u16string_view text, CodePage code_page, std::string& out,
                  bool fallback = false) {
  const detail::IcuFunctions& icu = Icu();
  UConverter* c = Converter(code_page);
  icu.reset(c);
  icu.set_fallback(c, fallback);
  UErrorCode status = U_ZERO_ERROR;
  icu.set_from_unicode_callback(c, icu.stop_on_unmapped, nullptr, nullptr, nullptr, &status);
  out.resize(text.size() * 2 + 4);
  const int32_t n = icu.from_unicode(c, out.data(), static_cast<int32_t>(out.size()),
                                     reinterpret_cast<const UChar*>(text.data()),
                                     static_cast<int32_t>(text.size()), &status);
  UErrorCode reset_status = U_ZERO_ERROR;
  icu.set_from_unicode_callback(c, icu.substitute_unmapped, nullptr, nullptr, nullptr,
                                &reset_status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

// One code point that has no exact mapping: try the base letter of its
// canonical decomposition (é -> e, Ё stays Ё), as the system's best-fit
// tables do for accented letters; otherwise the default character "?".
void AppendBestFit(char32_t cp, CodePage code_page, std::string& out) {
  const detail::IcuFunctions& icu = Icu();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = icu.nfd_instance(&status);
  if (U_SUCCESS(status)) {
    std::array<UChar, 8> decomposed{};
    const int32_t length = icu.decomposition(nfd, static_cast<UChar32>(cp), decomposed.data(),
                                             static_cast<int32_t>(decomposed.size()), &status);
    if (U_SUCCESS(status) && length > 0) {
      UChar32 base = 0;
      int32_t at = 0;  // the first code point, read forwards only
      U16_NEXT_UNSAFE(decomposed.data(), at, base);
      char16_t units[2];
      int32_t len = 0;
      U16_APPEND_UNSAFE(units, len, base);
      std::string mapped;
      if (base != static_cast<UChar32>(cp) &&
          ConvertExact(std::u16string_view(units, len), code_page, mapped)) {
        out += mapped;
        return;
      }
    }
  }
  out += '?';
}

// Whether `mapped`, what a character without an exact equivalent would
// become, is one that gives a path its structure: a separator, a drive's
// colon, a dot of "..", or a wildcard. Such a fallback would store a
// path other than the file's (FULLWIDTH REVERSE SOLIDUS as "\"), so the
// character is stored as "?" instead.
bool ChangesPathStructure(std::string_view mapped) {
  return mapped.size() == 1 &&
         std::string_view("\\/:.*?\"<>|").find(mapped[0]) != std::string_view::npos;
}

// Appends the code points of `text` one by one, each exactly, by the
// table's fallback, or by best fit, while the result stays within `limit`
// bytes.
void AppendByCharacter(std::u16string_view text, CodePage code_page, std::size_t limit,
                       std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = text[i];
    std::size_t n = 1;
    if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
      n = 2;
    }
    std::string mapped;
    if (!ConvertExact(text.substr(i, n), code_page, mapped) &&
        (!ConvertExact(text.substr(i, n), code_page, mapped, true) ||
         ChangesPathStructure(mapped))) {
      mapped.clear();
      AppendBestFit(cp, code_page, mapped);
    }
    if (out.size() + mapped.size() > limit) return;
    out += mapped;
    i += n;
  }
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; });
}

}  // namespace

CodePage CodePage::Default() { return CodePage(1251); }

std::string EncodeText(std::u16string_view text, CodePage code_page) {
  std::string out;
  if (IsAscii(text)) {
    out.assign(text.begin(), text.end());
  } else if (!ConvertExact(text, code_page, out)) {
    out.clear();
    AppendByCharacter(text, code_page, std::string::npos, out);
  }
  return out;
}

std::string EncodeName(std::u16string_view text, CodePage code_page) {
  text = text.substr(0, std::min(text.size(), kMaxNameBytes));
  std::string out = EncodeText(text, code_page);
  if (out.size() > kMaxNameBytes) {
    // Only where characters take more than one byte: cut between two.
    out.clear();
    AppendByCharacter(text, code_page, kMaxNameBytes, out);
  }
  return out;
}

std::string EncodeName(std::u16string_view text) { return EncodeName(text, CodePage::Default()); }

std::u16string DecodeName(std::string_view bytes, CodePage code_page) {
  if (bytes.empty()) return {};
  if (const detail::DecodeTable* table = TableOf(code_page)) {
    std::u16string out(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), out.begin(),
                   [table](char c) { return table->utf16[static_cast<unsigned char>(c)]; });
    return out;
  }
  const detail::IcuFunctions& icu = Icu();
  UConverter* c = Converter(code_page);
  icu.reset(c);
  icu.set_fallback(c, true);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  const int32_t n =
      icu.to_unicode(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::u16string(bytes.size(), u'\uFFFD');
  out.resize(static_cast<std::size_t>(n));
  std::transform(out.begin(), out.end(), out.begin(), detail::ShownAs);
  return out;
}

std::u16string DecodeName(std::string_view bytes) { return DecodeName(bytes, CodePage::Default()); }

void AppendNameUtf8(std::string_view bytes, std::string& out, CodePage code_page) {
  const detail::DecodeTable* table = TableOf(code_page);
  if (table == nullptr) {
    out += Utf16ToUtf8(DecodeName(bytes, code_page));
    return;
  }
  // Each byte's form is copied into place.
  const std::size_t start = out.size();
  out.resize(start + 3 * bytes.size());
  char* next = out.data() + start;
  for (const char c : bytes) {
    const detail::Utf8Form& form = table->utf8[static_cast<unsigned char>(c)];
    std::memcpy(next, form.bytes.data(), form.bytes.size());
    next += form.length;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

void AppendNameUtf8(std::string_view bytes, std::string& out) {
  AppendNameUtf8(bytes, out, CodePage::Default());
}

}  // namespace maf
