// Between the library's texts (UTF-16 in char16_t, paths) and the W
// functions' (UTF-16 in wchar_t, which is 16 bits wide on Windows).
#pragma once

#include <string>
#include <string_view>

namespace win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W functions take UTF-16");

inline std::wstring W(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string U(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace win
