// The system's conversions between UTF-16 and a code page, for the Windows
// files of the system and text layers. Private to the library.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace maf::detail {

// `text` in `code_page` with WideCharToMultiByte's `flags`; `used_default`,
// when given, is set when some character became the default character. A
// text the system refuses whole comes back as one "?" a unit.
std::string WideToCodePage(UINT code_page, DWORD flags, std::u16string_view text,
                           BOOL* used_default = nullptr);

// `bytes` in `code_page` as UTF-16, no flags: bytes that mean nothing in
// the code page are mapped as the system maps them (U+FFFD for malformed
// UTF-8); bytes the system refuses whole come back as one U+FFFD a byte.
std::u16string CodePageToWide(UINT code_page, std::string_view bytes);

}  // namespace maf::detail
