#include "maf/stored_name.h"

#include <vector>

#include "maf/codepage.h"

namespace maf {
namespace {

constexpr std::u16string_view kMarker = u"...";
constexpr std::size_t kMaxKeptExtension = 32;

bool IsSeparator(char16_t c) {
#ifdef _WIN32
  return c == u'\\' || c == u'/';
#else
  return c == u'/';
#endif
}

// The encoded length of `text`, or more than a record holds when the text
// alone is longer than that.
std::size_t EncodedSize(std::u16string_view text, CodePage code_page) {
  if (text.size() > kMaxNameBytes) return kMaxNameBytes + 1;
  return EncodeText(text, code_page).size();
}

// `name` cut (before its extension, at a character boundary) to fit in
// `budget` encoded bytes.
std::u16string CutFileName(std::u16string_view name, std::size_t budget, CodePage code_page) {
  std::u16string_view extension;
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0 && name.size() - dot <= kMaxKeptExtension) {
    extension = name.substr(dot);
  }
  std::u16string_view stem = name.substr(0, name.size() - extension.size());
  const std::size_t extension_size = EncodedSize(extension, code_page);
  if (extension_size >= budget) extension = {};
  std::size_t keep = std::min(stem.size(), kMaxNameBytes);
  for (;;) {
    // Never between the two halves of a surrogate pair.
    if (keep > 0 && keep < stem.size() && stem[keep] >= 0xDC00 && stem[keep] <= 0xDFFF) --keep;
    std::u16string candidate(stem.substr(0, keep));
    candidate += extension;
    if (keep == 0 || EncodedSize(candidate, code_page) <= budget) return candidate;
    --keep;
  }
}

#ifdef _WIN32
// An extended-length or device path names the same file as its plain form,
// which is the name users know it by: \\?\C:\a.txt is C:\a.txt and
// \\?\UNC\server\share\a.txt is \\server\share\a.txt.
std::u16string PlainPath(std::u16string_view path) {
  if (path.size() < 4 || path[0] != u'\\' || path[1] != u'\\' ||
      (path[2] != u'?' && path[2] != u'.') || path[3] != u'\\') {
    return std::u16string(path);
  }
  const std::u16string_view rest = path.substr(4);
  if (rest.size() >= 4 && (rest[0] == u'U' || rest[0] == u'u') &&
      (rest[1] == u'N' || rest[1] == u'n') && (rest[2] == u'C' || rest[2] == u'c') &&
      rest[3] == u'\\') {
    return u"\\\\" + std::u16string(rest.substr(4));
  }
  const bool drive =
      rest.size() >= 3 &&
      ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z')) &&
      rest[1] == u':' && rest[2] == u'\\';
  return std::u16string(drive ? rest : path);
}
#endif

}  // namespace

StoredName MakeStoredName(std::u16string_view path) {
  return MakeStoredName(path, CodePage::Default());
}

StoredName MakeStoredName(std::u16string_view full_path, CodePage code_page) {
#ifdef _WIN32
  const std::u16string plain = PlainPath(full_path);
  const std::u16string_view path = plain;
#else
  const std::u16string_view path = full_path;
#endif
  // Split into the parts between separators, remembering the separator.
  std::vector<std::u16string_view> parts;
  char16_t separator = u'/';
  std::size_t begin = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      parts.push_back(path.substr(begin, i - begin));
      separator = path[i];
      begin = i + 1;
    }
  }
  parts.push_back(path.substr(begin));

  std::size_t whole = parts.size() - 1;  // the separators
  for (const std::u16string_view part : parts) whole += EncodedSize(part, code_page);
  if (path.size() <= kMaxNameBytes && whole <= kMaxNameBytes) {
    std::string bytes = EncodeText(path, code_page);
    const bool changed = DecodeName(bytes, code_page) != path;
    return {std::move(bytes), false, changed};
  }

  const std::u16string_view file_name = parts.back();
  const std::size_t separator_size = 1;
  std::vector<std::u16string_view> front;
  std::vector<std::u16string_view> back;  // nearest the file name first
  std::size_t size = EncodedSize(kMarker, code_page) + separator_size;
  if (parts.size() > 1) {
    front.push_back(parts.front());
    size += EncodedSize(parts.front(), code_page) + separator_size;
  }
  std::u16string name(file_name);
  const std::size_t file_name_size = EncodedSize(file_name, code_page);
  if (size + file_name_size > kMaxNameBytes) {
    name = CutFileName(file_name, kMaxNameBytes > size ? kMaxNameBytes - size : 0, code_page);
  } else {
    size += file_name_size;
    // Folders from both ends, the last ones first, while they fit.
    std::size_t next_front = 1;
    std::size_t next_back = parts.size() - 2;
    bool from_back = true;
    bool front_full = false;
    bool back_full = false;
    while (next_front <= next_back && next_back < parts.size() && !(front_full && back_full)) {
      if (from_back ? back_full : front_full) {
        from_back = !from_back;
        continue;
      }
      const std::u16string_view part = from_back ? parts[next_back] : parts[next_front];
      const std::size_t part_size = EncodedSize(part, code_page) + separator_size;
      if (size + part_size > kMaxNameBytes) {
        (from_back ? back_full : front_full) = true;
      } else {
        size += part_size;
        if (from_back) {
          back.push_back(part);
          if (next_back == 0) break;
          --next_back;
        } else {
          front.push_back(part);
          ++next_front;
        }
      }
      from_back = !from_back;
    }
  }

  // Each part is converted on its own, so that the whole is never cut.
  bool changed = false;
  const auto encode = [code_page, &changed](std::u16string_view text) {
    std::string bytes = EncodeText(text, code_page);
    if (!changed && DecodeName(bytes, code_page) != text) changed = true;
    return bytes;
  };
  const std::string separator_bytes = encode(std::u16string_view(&separator, 1));
  std::string bytes;
  for (const std::u16string_view part : front) bytes += encode(part) + separator_bytes;
  bytes += encode(kMarker) + separator_bytes;
  for (auto it = back.rbegin(); it != back.rend(); ++it) bytes += encode(*it) + separator_bytes;
  bytes += encode(name);
  return {bytes, true, changed};
}

}  // namespace maf
