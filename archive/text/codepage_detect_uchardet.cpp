// Code-page detection with libuchardet, loaded on first use. Programs that
// never guess a code page (nearly every run of maf) then neither load it
// nor link it: a shared library costs start-up time in every run that has
// it, used or not. Its header still gives the functions' types.
#include <dlfcn.h>
#include <uchardet.h>

#include <memory>

#include "maf/codepage.h"
#include "text/codepage_detector.h"

namespace maf {
namespace {

// The functions of libuchardet that detection calls.
struct Uchardet {
  decltype(&uchardet_new) create = nullptr;
  decltype(&uchardet_delete) destroy = nullptr;
  decltype(&uchardet_handle_data) handle_data = nullptr;
  decltype(&uchardet_data_end) data_end = nullptr;
  decltype(&uchardet_get_charset) get_charset = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The library, loaded once per process and kept to its end; null when it
// is missing or lacks one of the functions.
const Uchardet* LoadUchardet() {
  // The name of the library's ABI (its soname), not the development link
  // libuchardet.so, which only the -dev package installs.
  void* library = dlopen("libuchardet.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static Uchardet functions;
  if (!Bind(library, "uchardet_new", functions.create) ||
      !Bind(library, "uchardet_delete", functions.destroy) ||
      !Bind(library, "uchardet_handle_data", functions.handle_data) ||
      !Bind(library, "uchardet_data_end", functions.data_end) ||
      !Bind(library, "uchardet_get_charset", functions.get_charset)) {
    dlclose(library);
    return nullptr;
  }
  return &functions;
}

const Uchardet* Library() {
  static const Uchardet* const library = LoadUchardet();
  return library;
}

}  // namespace

bool CanDetectCodePage() { return Library() != nullptr; }

std::string RunCodePageDetector(std::string_view text) {
  const Uchardet* library = Library();
  if (library == nullptr) return {};
  const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(library->create(),
                                                                 library->destroy);
  if (!detector) return {};
  if (library->handle_data(detector.get(), text.data(), text.size()) != 0) return {};
  library->data_end(detector.get());
  const char* charset = library->get_charset(detector.get());
  return charset != nullptr ? std::string(charset) : std::string();
}

}  // namespace maf
