#include "system/icu_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace maf::detail {
namespace {

// ICU's headers rename each function after the library's version
// (ucnv_open becomes ucnv_open_72); the name to look up is the renamed one.
#define QUORVEL_ICU_NAME_TEXT(name) #name
#define QUORVEL_ICU_NAME(name) QUORVEL_ICU_NAME_TEXT(name)

// The library's ABI name (its soname), not the development link
// libicuuc.so, which only the -dev package installs.
constexpr const char* kLibrary = "libicuuc.so." U_ICU_VERSION_SHORT;

template <typename Function>
void Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) {
    throw std::runtime_error(std::string(kLibrary) + " lacks " + name);
  }
}

IcuFunctions Load() {
  void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    throw std::runtime_error(std::string("Cannot load ") + kLibrary +
                             (reason != nullptr ? std::string(": ") + reason : std::string()));
  }
  // The library stays loaded to the process's end: converters made from it
  // live in thread-local caches.
  IcuFunctions f;
  Bind(library, QUORVEL_ICU_NAME(ucnv_open), f.open_converter);
  Bind(library, QUORVEL_ICU_NAME(ucnv_close), f.close_converter);
  Bind(library, QUORVEL_ICU_NAME(ucnv_reset), f.reset);
  Bind(library, QUORVEL_ICU_NAME(ucnv_setFallback), f.set_fallback);
  Bind(library, QUORVEL_ICU_NAME(ucnv_setFromUCallBack), f.set_from_unicode_callback);
  Bind(library, QUORVEL_ICU_NAME(ucnv_fromUChars), f.from_unicode);
  Bind(library, QUORVEL_ICU_NAME(ucnv_toUChars), f.to_unicode);
  Bind(library, QUORVEL_ICU_NAME(UCNV_FROM_U_CALLBACK_STOP), f.stop_on_unmapped);
  Bind(library, QUORVEL_ICU_NAME(UCNV_FROM_U_CALLBACK_SUBSTITUTE), f.substitute_unmapped);
  Bind(library, QUORVEL_ICU_NAME(unorm2_getNFDInstance), f.nfd_instance);
  Bind(library, QUORVEL_ICU_NAME(unorm2_getDecomposition), f.decomposition);
  Bind(library, QUORVEL_ICU_NAME(u_strFromUTF8WithSub), f.from_utf8);
  Bind(library, QUORVEL_ICU_NAME(u_strToUTF8WithSub), f.to_utf8);
  return f;
}

}  // namespace

const IcuFunctions& Icu() {
  // A failed load throws here and is tried again on the next call.
  static const IcuFunctions functions = Load();
  return functions;
}

}  // namespace maf::detail
