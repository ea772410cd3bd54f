// ICU's common library, loaded on first use rather than linked. Loading it
// (with its 30 MB data library) costs every run of maf about a millisecond
// whether a name is converted or not; most runs list or extract names
// whose code page has a table built into the program, and never need it.
// ICU's headers still give the functions' types and their versioned names.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace maf::detail {

// The functions of ICU that the library calls.
struct IcuFunctions {
  decltype(&ucnv_open) open_converter = nullptr;
  decltype(&ucnv_close) close_converter = nullptr;
  decltype(&ucnv_reset) reset = nullptr;
  decltype(&ucnv_setFallback) set_fallback = nullptr;
  decltype(&ucnv_setFromUCallBack) set_from_unicode_callback = nullptr;
  decltype(&ucnv_fromUChars) from_unicode = nullptr;
  decltype(&ucnv_toUChars) to_unicode = nullptr;
  // The callbacks given to set_from_unicode_callback.
  UConverterFromUCallback stop_on_unmapped = nullptr;
  UConverterFromUCallback substitute_unmapped = nullptr;
  decltype(&unorm2_getNFDInstance) nfd_instance = nullptr;
  decltype(&unorm2_getDecomposition) decomposition = nullptr;
  decltype(&u_strFromUTF8WithSub) from_utf8 = nullptr;
  decltype(&u_strToUTF8WithSub) to_utf8 = nullptr;
};

// The functions, loading the library on the first call; throws
// std::runtime_error naming the library when it cannot be loaded.
const IcuFunctions& Icu();

}  // namespace maf::detail
