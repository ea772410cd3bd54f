// UTF-8 and UTF-16 through the system.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "maf/unicode.h"
#include "system/win32_text.h"

namespace maf {
namespace detail {

// Two passes through WideCharToMultiByte: the first measures the output, and the second fills a
// buffer of exactly that size.
std::string WideToCodePage(UINT code_page, DWORD flags, std::u16string_view text,
                           BOOL* used_default) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  // The API takes an int length, so a text longer than INT_MAX units is converted only up to its
  // first INT_MAX units.
  const int units = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int needed =
      WideCharToMultiByte(code_page, flags, wide, units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string(static_cast<std::size_t>(units), '?');
  std::string out(static_cast<std::size_t>(needed), '\0');
  // Only this pass reports used_default, and Utf16ToUtf8 leaves it null, as CP_UTF8 requires.
  const int written =
      WideCharToMultiByte(code_page, flags, wide, units, out.data(), needed, nullptr, used_default);
  // A failing second pass returns 0, which leaves an empty string rather than the "?" fallback.
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

// Uses the same two passes as WideToCodePage, this time through MultiByteToWideChar.
std::u16string CodePageToWide(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  const int needed = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return std::u16string(static_cast<std::size_t>(length), u'\uFFFD');
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  // wchar_t is 16 bits on Windows, so the char16_t buffer is written in place.
  const int written = MultiByteToWideChar(code_page, 0, bytes.data(), length,
                                          reinterpret_cast<wchar_t*>(out.data()), needed);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

}  // namespace detail

// UTF-8 takes no flags: U+FFFD for a lone surrogate or malformed input.
std::u16string Utf8ToUtf16(std::string_view text) { return detail::CodePageToWide(CP_UTF8, text); }

std::string Utf16ToUtf8(std::u16string_view text) {
  return detail::WideToCodePage(CP_UTF8, 0, text);
}

}  // namespace maf
