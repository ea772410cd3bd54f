// Private to quorvel_convert: libarchive converts names between UTF-8 and
// the locale's character set, and in the "C" locale it cannot convert any
// name that is not ASCII. While one of these objects lives, the calling
// thread (and only it: the windows run conversions on a worker) uses a
// UTF-8 locale for character types.
#pragma once

#include <clocale>
#if !defined(_WIN32)
#include <locale.h>
#endif

namespace maf {

class Utf8Locale {
 public:
#if defined(_WIN32)
  Utf8Locale() = default;
#else
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(locale_);
  }
  ~Utf8Locale() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
#endif
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

#if !defined(_WIN32)
 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
#endif
};

}  // namespace maf
