// Builds without a character-set detector (Windows: libuchardet is not
// packaged for it): every guess is weak and falls back to the default.
#include "maf/codepage.h"
#include "text/codepage_detector.h"

namespace maf {

bool CanDetectCodePage() { return false; }

std::string RunCodePageDetector(std::string_view) { return {}; }

}  // namespace maf
