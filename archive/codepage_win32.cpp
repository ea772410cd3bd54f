// Code-page conversion through the system: the ANSI code page is whatever
// Windows is set to, and characters without an exact equivalent get the
// system's own best-fit or default character.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "codepage.h"
#include "maf_format.h"

namespace maf {
namespace {

const wchar_t* Wide(std::u16string_view text) {
  return reinterpret_cast<const wchar_t*>(text.data());
}

// No flags: best fit and the default character as the system applies them,
// and U+FFFD for a lone surrogate under UTF-8.
std::string FromUtf16(UINT code_page, std::u16string_view text) {
  if (text.empty()) return {};
  const int units = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int needed =
      WideCharToMultiByte(code_page, 0, Wide(text), units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string(static_cast<std::size_t>(units), '?');
  std::string out(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(code_page, 0, Wide(text), units, out.data(), needed, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

// No flags: bytes that mean nothing in the code page are mapped as the
// system maps them (U+FFFD for malformed UTF-8).
std::u16string ToUtf16(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  const int needed = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return std::u16string(static_cast<std::size_t>(length), u'\uFFFD');
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(code_page, 0, bytes.data(), length,
                                          reinterpret_cast<wchar_t*>(out.data()), needed);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

}  // namespace

std::string EncodeName(std::u16string_view text) {
  text = text.substr(0, std::min(text.size(), kNameCapacity));
  std::string out = FromUtf16(CP_ACP, text);
  if (out.size() <= kNameCapacity) return out;
  // A double-byte code page can need more than 255 bytes for 255 units.
  // Cutting the bytes could split a character and leave a lead byte that
  // swallows whatever follows, so the longest run of whole characters that
  // fits is converted instead. The ANSI code pages convert each character
  // on its own, so a longer run never needs fewer bytes.
  std::size_t fits = 0;
  std::size_t too_long = text.size();
  while (too_long - fits > 1) {
    const std::size_t middle = fits + (too_long - fits) / 2;
    if (FromUtf16(CP_ACP, text.substr(0, middle)).size() <= kNameCapacity) {
      fits = middle;
    } else {
      too_long = middle;
    }
  }
  // Never between the two halves of a surrogate pair.
  if (fits > 0 && text[fits] >= 0xDC00 && text[fits] <= 0xDFFF) --fits;
  return FromUtf16(CP_ACP, text.substr(0, fits));
}

std::u16string DecodeName(std::string_view bytes) { return ToUtf16(CP_ACP, bytes); }

std::u16string Utf8ToUtf16(std::string_view text) { return ToUtf16(CP_UTF8, text); }

void AppendNameUtf8(std::string_view bytes, std::string& out) {
  // Double-byte code pages cannot be decoded a byte at a time.
  out += Utf16ToUtf8(DecodeName(bytes));
}

std::string Utf16ToUtf8(std::u16string_view text) { return FromUtf16(CP_UTF8, text); }

std::u16string PathToUtf16(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}

std::filesystem::path Utf16ToPath(std::u16string_view text) {
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

}  // namespace maf
