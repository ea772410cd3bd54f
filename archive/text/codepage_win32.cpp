// Code-page conversion through the system: the default code page is the
// ANSI code page Windows is set to, and characters without an exact
// equivalent get the system's own best-fit or default character (the
// default one where the best fit would be a separator, a colon, a dot or a
// wildcard).
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "maf/codepage.h"
#include "system/win32_text.h"

namespace maf {
namespace {

std::string Convert(UINT code_page, DWORD flags, std::u16string_view text,
                    BOOL* used_default = nullptr) {
  return detail::WideToCodePage(code_page, flags, text, used_default);
}

// Whether `mapped`, a character's best fit, is one that gives a path its
// structure: a separator, a drive's colon, a dot of "..", or a wildcard.
// Such a best fit would store a path other than the file's (FULLWIDTH
// REVERSE SOLIDUS as "\"), so the character gets the default character
// instead.
bool ChangesPathStructure(std::string_view mapped) {
  return mapped.size() == 1 &&
         std::string_view("\\/:.*?\"<>|").find(mapped[0]) != std::string_view::npos;
}

// Exactly where the code page can; otherwise each character without an
// exact equivalent gets the system's best fit, unless that best fit would
// change the path's structure, and else the default character. UTF-8 and
// UTF-7 take no flags: U+FFFD for a lone surrogate.
std::string FromUtf16(UINT code_page, std::u16string_view text) {
  if (code_page == CP_UTF8 || code_page == CP_UTF7) return Convert(code_page, 0, text);
  BOOL used_default = FALSE;
  std::string exact = Convert(code_page, WC_NO_BEST_FIT_CHARS, text, &used_default);
  if (!used_default) return exact;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) n = 2;
    const std::u16string_view character = text.substr(i, n);
    BOOL lacking = FALSE;
    std::string mapped = Convert(code_page, WC_NO_BEST_FIT_CHARS, character, &lacking);
    if (lacking && n == 2) {
      // One character, one default character: some systems give one for
      // each half of the pair.
      mapped = Convert(code_page, WC_NO_BEST_FIT_CHARS, u"\uFFFF");
    } else if (lacking) {
      std::string best_fit = Convert(code_page, 0, character);
      if (!ChangesPathStructure(best_fit)) mapped = std::move(best_fit);
    }
    out += mapped;
    i += n;
  }
  return out;
}

std::u16string ToUtf16(UINT code_page, std::string_view bytes) {
  return detail::CodePageToWide(code_page, bytes);
}

// Appends the code points of `text` one by one while the result stays
// within `limit` bytes, so that a character is never cut in two.
void AppendByCharacter(UINT code_page, std::u16string_view text, std::size_t limit,
                       std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) n = 2;
    const std::string mapped = FromUtf16(code_page, text.substr(i, n));
    if (out.size() + mapped.size() > limit) return;
    out += mapped;
    i += n;
  }
}

}  // namespace

CodePage CodePage::Default() { return CodePage(GetACP()); }

std::string EncodeText(std::u16string_view text, CodePage code_page) {
  return FromUtf16(code_page.number(), text);
}

std::string EncodeName(std::u16string_view text, CodePage code_page) {
  text = text.substr(0, std::min(text.size(), kMaxNameBytes));
  std::string out = FromUtf16(code_page.number(), text);
  // A double-byte code page can need more than 255 bytes for 255 units:
  // the name then ends with the last character that fits whole.
  if (out.size() > kMaxNameBytes) {
    out.clear();
    AppendByCharacter(code_page.number(), text, kMaxNameBytes, out);
  }
  return out;
}

std::string EncodeName(std::u16string_view text) { return EncodeName(text, CodePage::Default()); }

std::u16string DecodeName(std::string_view bytes, CodePage code_page) {
  return ToUtf16(code_page.number(), bytes);
}

std::u16string DecodeName(std::string_view bytes) { return DecodeName(bytes, CodePage::Default()); }

void AppendNameUtf8(std::string_view bytes, std::string& out, CodePage code_page) {
  // Double-byte code pages cannot be decoded a byte at a time.
  out += Utf16ToUtf8(DecodeName(bytes, code_page));
}

void AppendNameUtf8(std::string_view bytes, std::string& out) {
  AppendNameUtf8(bytes, out, CodePage::Default());
}

}  // namespace maf
