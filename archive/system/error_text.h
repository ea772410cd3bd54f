// What the platforms' error files share. Private to the library.
#pragma once

#include <string>

namespace maf::detail {

// Cuts the trailing blanks, line breaks and full stops off a system's text
// for an error, as messages quote it.
void TrimErrorText(std::string& text);

}  // namespace maf::detail
