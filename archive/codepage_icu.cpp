// Code-page conversion through ICU, with windows-1251 as the ANSI code page.
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "codepage.h"
#include "maf_format.h"

namespace maf {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters keep state and are not thread-safe: one per thread.
UConverter* AnsiConverter() {
  thread_local ConverterPtr converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-1251", &status));
    if (U_FAILURE(status) || !c) throw std::runtime_error("windows-1251 converter unavailable");
    ucnv_setFallback(c.get(), true);
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    return c;
  }();
  return converter.get();
}

// Converts `text` with no substitution; returns false when some character
// has no mapping.
bool ConvertExact(std::u16string_view text, std::string& out) {
  UConverter* c = AnsiConverter();
  ucnv_reset(c);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  out.resize(text.size() * 2 + 4);
  const int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const UChar*>(text.data()),
                                    static_cast<int32_t>(text.size()), &status);
  UErrorCode reset_status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                        &reset_status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

// One code point that has no exact mapping: try the base letter of its
// canonical decomposition (é -> e, Ё stays Ё), as the system's best-fit
// tables do for accented letters; otherwise the default character "?".
void AppendBestFit(char32_t cp, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed;
    if (nfd->getDecomposition(static_cast<UChar32>(cp), decomposed) && decomposed.length() > 0) {
      const UChar32 base = decomposed.char32At(0);
      char16_t units[2];
      int32_t len = 0;
      U16_APPEND_UNSAFE(units, len, base);
      std::string mapped;
      if (base != static_cast<UChar32>(cp) &&
          ConvertExact(std::u16string_view(units, len), mapped)) {
        out += mapped;
        return;
      }
    }
  }
  out += '?';
}

}  // namespace

std::string EncodeName(std::u16string_view text) {
  text = text.substr(0, std::min(text.size(), kNameCapacity));
  std::string out;
  if (std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; })) {
    out.assign(text.begin(), text.end());
  } else if (!ConvertExact(text, out)) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
      char32_t cp = text[i];
      std::size_t n = 1;
      if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
        cp = U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
        n = 2;
      }
      std::string mapped;
      if (ConvertExact(text.substr(i, n), mapped)) {
        out += mapped;
      } else {
        AppendBestFit(cp, out);
      }
      i += n;
    }
  }
  if (out.size() > kNameCapacity) out.resize(kNameCapacity);
  return out;
}

std::u16string DecodeName(std::string_view bytes) {
  if (bytes.empty()) return {};
  UConverter* c = AnsiConverter();
  ucnv_reset(c);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  const int32_t n =
      ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::u16string(bytes.size(), u'\uFFFD');
  out.resize(static_cast<std::size_t>(n));
  // windows-1251 gives every byte but 0x98 a character, and no byte a C1
  // control; ICU maps the undefined byte to the control U+0098 all the
  // same. An undefined byte is shown as the replacement character instead.
  for (char16_t& c : out) {
    if (c >= 0x80 && c <= 0x9F) c = u'\uFFFD';
  }
  return out;
}

void AppendNameUtf8(std::string_view bytes, std::string& out) {
  // The stand-in code page has one byte a character, so each byte's UTF-8
  // form (at most three bytes) is taken from the converter once and then
  // copied into place: long listings decode a name for every member.
  struct Utf8Form {
    std::array<char, 3> bytes;
    std::size_t length;
  };
  static const std::array<Utf8Form, 256> kUtf8 = [] {
    std::array<Utf8Form, 256> table{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::string utf8 = Utf16ToUtf8(DecodeName(std::string_view(&byte, 1)));
      Utf8Form& form = table[static_cast<std::size_t>(b)];
      form.length = std::min(utf8.size(), form.bytes.size());
      std::copy_n(utf8.begin(), form.length, form.bytes.begin());
    }
    return table;
  }();
  const std::size_t start = out.size();
  out.resize(start + 3 * bytes.size());
  char* next = out.data() + start;
  for (const char c : bytes) {
    const Utf8Form& form = kUtf8[static_cast<unsigned char>(c)];
    std::memcpy(next, form.bytes.data(), form.bytes.size());
    next += form.length;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  if (text.empty()) return {};
  std::u16string out(text.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) return std::u16string(text.size(), u'\uFFFD');
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                     0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(text.size(), '?');
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::u16string PathToUtf16(const std::filesystem::path& path) { return Utf8ToUtf16(path.native()); }

std::filesystem::path Utf16ToPath(std::u16string_view text) {
  return std::filesystem::path(Utf16ToUtf8(text));
}

}  // namespace maf
