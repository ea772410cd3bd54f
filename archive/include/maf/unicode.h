// UTF-8 and UTF-16, the two forms of text the program hands around: UTF-16
// in the windows, UTF-8 on terminals, in messages and in JSON.
#pragma once

#include <string>
#include <string_view>

namespace maf {

// UTF-8 <-> UTF-16; malformed input becomes U+FFFD, never an error.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace maf
