// The character-set detector, private to codepage.cpp: one file per build
// implements it, with libuchardet or without a detector.
#pragma once

#include <string>
#include <string_view>

namespace maf {

// The detector's name for the character set of `text` ("WINDOWS-1251"),
// empty when it has no answer.
std::string RunCodePageDetector(std::string_view text);

}  // namespace maf
