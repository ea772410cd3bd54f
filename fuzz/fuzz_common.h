// Shared pieces of the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "errors.h"

namespace maf::fuzz {

// Runs `body`; the library's own failures are the expected outcome of
// hostile input. Anything else is a fault worth stopping for.
template <typename Body>
void ExpectOnlyArchiveErrors(Body&& body) {
  try {
    body();
  } catch (const ArchiveError&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    std::abort();
  }
}

}  // namespace maf::fuzz
