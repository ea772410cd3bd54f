#include "maf/select.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "maf/names.h"

namespace maf {
namespace {

// UTF-8 as code points, for matching character by character. Malformed
// bytes each become U+FFFD, as the conversion to UTF-16 makes them.
std::u32string CodePoints(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out += static_cast<char32_t>(u);
    }
  }
  return out;
}

// Matches the bracket expression that starts at `pattern[p]` ("[") against
// `c`. Returns the position after the expression, or npos when the "[" has
// no closing "]" and is a plain character.
std::size_t MatchBracket(std::u32string_view pattern, std::size_t p, char32_t c, bool& matched) {
  std::size_t i = p + 1;
  bool negate = false;
  if (i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^')) {
    negate = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  for (; i < pattern.size(); first = false) {
    const char32_t low = pattern[i];
    if (low == U']' && !first) {
      matched = found != negate;
      return i + 1;
    }
    if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
      if (low <= c && c <= pattern[i + 2]) found = true;
      i += 3;
    } else {
      if (low == c) found = true;
      ++i;
    }
  }
  return std::u32string_view::npos;
}

bool Match(std::u32string_view pattern, std::u32string_view text) {
  // The classic walk with one saved position for the last "*": on a
  // mismatch the star takes one more character. Linear in most cases and
  // never exponential.
  std::size_t p = 0, t = 0;
  std::size_t star = std::u32string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char32_t pc = pattern[p];
      if (pc == U'*') {
        star = ++p;
        star_text = t;
        continue;
      }
      if (pc == U'?') {
        ++p;
        ++t;
        continue;
      }
      if (pc == U'[') {
        bool matched = false;
        const std::size_t after = MatchBracket(pattern, p, text[t], matched);
        if (after != std::u32string_view::npos) {
          if (matched) {
            p = after;
            ++t;
            continue;
          }
        } else if (text[t] == U'[') {
          ++p;
          ++t;
          continue;
        }
      } else if (pc == text[t]) {
        ++p;
        ++t;
        continue;
      }
    }
    if (star == std::u32string_view::npos) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// The position "#N" names, counted from 1; 0 when `name` is not of that
// form (or N is 0 or too large to be anyone's).
std::size_t Position(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return 0;
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
  if (error != std::errc() || end != name.data() + name.size()) return 0;
  return n;
}

bool IsPositionForm(std::string_view name) {
  return name.size() >= 2 && name[0] == '#' &&
         name.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

}  // namespace

bool IsPattern(std::string_view name) {
  return name.find_first_of("*?[") != std::string_view::npos;
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
  return Match(CodePoints(pattern), CodePoints(text));
}

MemberSelection SelectMembers(std::span<const TFileNfo> entries,
                              const std::vector<std::string>& names, CodePage code_page) {
  std::vector<bool> chosen(entries.size(), false);
  std::vector<bool> used(names.size(), false);
  // Exact names are looked up, patterns tried one by one: a long list of
  // plain names costs one lookup a member.
  std::unordered_multimap<std::string_view, std::size_t> exact;
  std::vector<std::pair<std::u32string, std::size_t>> patterns;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    if (IsPositionForm(name)) {
      const std::size_t n = Position(name);
      if (n >= 1 && n <= entries.size()) {
        chosen[n - 1] = true;
        used[k] = true;
      }
      continue;
    }
    exact.emplace(name, k);
    if (IsPattern(name)) patterns.emplace_back(CodePoints(name), k);
  }
  if (!exact.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::u16string decoded = DecodeName(entries[i].fn, code_page);
      std::vector<std::string> texts = {Utf16ToUtf8(decoded), Utf16ToUtf8(DisplayName(decoded))};
      // The names as listings print them, escaped, where that differs.
      for (std::size_t t = 0; t < 2; ++t) {
        std::string escaped = EscapeText(texts[t]);
        if (escaped != texts[t]) texts.push_back(std::move(escaped));
      }
      for (const std::string& text : texts) {
        const auto [first, last] = exact.equal_range(text);
        for (auto it = first; it != last; ++it) {
          chosen[i] = true;
          used[it->second] = true;
        }
      }
      if (patterns.empty()) continue;
      std::vector<std::u32string> points;
      for (const std::string& text : texts) points.push_back(CodePoints(text));
      for (const auto& pattern : patterns) {
        if (std::any_of(points.begin(), points.end(),
                        [&](const std::u32string& text) { return Match(pattern.first, text); })) {
          chosen[i] = true;
          used[pattern.second] = true;
        }
      }
    }
  }
  MemberSelection selection;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (chosen[i]) selection.indices.push_back(i);
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!used[k]) selection.unmatched.push_back(names[k]);
  }
  return selection;
}

}  // namespace maf
