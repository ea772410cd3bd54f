// Code-page detection with libuchardet.
#include <uchardet.h>

#include <memory>

#include "maf/codepage.h"
#include "text/codepage_detector.h"

namespace maf {

bool CanDetectCodePage() { return true; }

std::string RunCodePageDetector(std::string_view text) {
  const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
  if (!detector) return {};
  if (uchardet_handle_data(detector.get(), text.data(), text.size()) != 0) return {};
  uchardet_data_end(detector.get());
  const char* charset = uchardet_get_charset(detector.get());
  return charset != nullptr ? std::string(charset) : std::string();
}

}  // namespace maf
