// UTF-8 and UTF-16 through ICU, loaded when first needed. ASCII text,
// which most paths are, is the same in both and needs no converter.
#include <algorithm>

#include "maf/unicode.h"
#include "system/icu_library.h"

namespace maf {
namespace {

// When every code unit is below 0x80 the text is ASCII, whose units are equal in UTF-8 and UTF-16,
// so a plain widening or narrowing copy converts it.
template <typename Char>
bool IsAscii(std::basic_string_view<Char> text) {
  return std::all_of(text.begin(), text.end(),
                     [](Char c) { return static_cast<char32_t>(c) < 0x80; });
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  if (IsAscii(text)) return std::u16string(text.begin(), text.end());
  // UTF-8 never needs more UTF-16 units than it has bytes; the extra unit leaves room for ICU's
  // terminator.
  std::u16string out(text.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Ill-formed bytes become U+FFFD instead of failing the whole conversion.
  detail::Icu().from_utf8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                          &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                          &status);
  if (U_FAILURE(status)) return std::u16string(text.size(), u'\uFFFD');
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  if (IsAscii(text)) return std::string(text.begin(), text.end());
  // Each UTF-16 unit yields at most three UTF-8 bytes (a surrogate pair's two units give four),
  // plus one for the terminator.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  detail::Icu().to_utf8(out.data(), static_cast<int32_t>(out.size()), &length,
                        reinterpret_cast<const UChar*>(text.data()),
                        static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(text.size(), '?');
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace maf
