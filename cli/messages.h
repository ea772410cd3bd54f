// How maf reports a mistake on its command line and prints an error.
#pragma once

#include <cstdio>
#include <string>

#include "console.h"
#include "maf/names.h"

namespace cli {

// A mistake on the command line: maf prints it with a hint and exits 2.
struct UsageError {
  std::string message;
};

// Error lines: "maf: MESSAGE", on one line whatever names the message
// holds; standard output first, so that on a terminal an error follows what
// was printed before it.
inline void PrintError(const std::string& message) {
  std::fflush(stdout);
  console::Print(stderr, "maf: " + maf::EscapeControls(message) + "\n");
}

}  // namespace cli
