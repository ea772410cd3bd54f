#include "app/texts.h"

#include <algorithm>

namespace app {

std::u16string FilesText(std::int64_t count) {
  const std::int64_t tens = count % 100;
  const std::int64_t ones = count % 10;
  std::u16string_view word = u"файлов";
  if (ones == 1 && tens != 11) {
    word = u"файл";
  } else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) {
    word = u"файла";
  }
  const std::string number = std::to_string(count);
  std::u16string text(number.begin(), number.end());
  text += u' ';
  text += word;
  return text;
}

std::u16string ArchiveFileName(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".maf";
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
  if (name.size() >= kExtension.size() &&
      std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                 [&](char16_t a, char16_t b) { return a == lower(b); })) {
    return std::u16string(name);
  }
  return std::u16string(name) + u".MAF";
}

std::u16string ReplaceQuestion(std::u16string_view file_name) {
  return u"Файл «" + std::u16string(file_name) + u"» уже существует.\nЗаменить его?";
}

}  // namespace app
