// UTF-8 and UTF-16 through the system.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "maf/unicode.h"

namespace maf {
namespace {

const wchar_t* Wide(std::u16string_view text) {
  return reinterpret_cast<const wchar_t*>(text.data());
}

// U+FFFD for a lone surrogate.
std::string FromUtf16(std::u16string_view text) {
  if (text.empty()) return {};
  const int units = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, Wide(text), units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string(static_cast<std::size_t>(units), '?');
  std::string out(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, Wide(text), units, out.data(), needed, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

// U+FFFD for malformed UTF-8.
std::u16string ToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  const int needed = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return std::u16string(static_cast<std::size_t>(length), u'\uFFFD');
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length,
                                          reinterpret_cast<wchar_t*>(out.data()), needed);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) { return ToUtf16(text); }

std::string Utf16ToUtf8(std::u16string_view text) { return FromUtf16(text); }

}  // namespace maf
