// Paths on Windows: UTF-16 already, made absolute by the system.
#include <windows.h>

#include <algorithm>

#include "maf/paths.h"

namespace maf {

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.empty()) return path;
  std::wstring full(std::max<std::size_t>(native.size() + 1, MAX_PATH), L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    // Too small a buffer: n is the size needed, terminator included.
    if (n >= full.size()) {
      full.resize(n);
      continue;
    }
    full.resize(n);
    return full;
  }
}

std::u16string PathToUtf16(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}

std::filesystem::path Utf16ToPath(std::u16string_view text) {
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::string FileNameKey(std::string_view name) {
  // Upper case without regard to the user's language, as the file systems
  // compare names.
  const std::u16string text = Utf8ToUtf16(name);
  if (text.empty()) return {};
  std::u16string upper(text.size(), u'\0');
  const int length = LCMapStringEx(
      LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(text.data()),
      static_cast<int>(text.size()), reinterpret_cast<wchar_t*>(upper.data()),
      static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return std::string(name);
  upper.resize(static_cast<std::size_t>(length));
  return Utf16ToUtf8(upper);
}

}  // namespace maf
