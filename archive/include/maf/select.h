// Choosing members of an archive by what a user types: a position, a
// stored or display name, or a shell pattern.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maf/codepage.h"
#include "maf/format.h"

namespace maf {

struct MemberSelection {
  // The members chosen, as positions in directory order (from 0), ascending,
  // each once however many names chose it.
  std::vector<std::size_t> indices;
  // The names that chose no member, in the order given.
  std::vector<std::string> unmatched;
};

// Chooses the members of `entries` that `names` (UTF-8) name. A name
// chooses a member when it is
// - "#N", N decimal digits: the member at position N, counted from 1 as
//   `maf list -l` counts (and nothing else, whatever the names);
// - the member's stored name decoded in `code_page`, or its display name
//   (DisplayName), exactly, or either as listings print it (EscapeText:
//   "C:\\a.txt" for C:\a.txt), so that a name copied from `maf list`
//   chooses its member;
// - a shell pattern that matches any of these (MatchesPattern).
MemberSelection SelectMembers(std::span<const TFileNfo> entries,
                              const std::vector<std::string>& names, CodePage code_page);

// True when `pattern` matches all of `text` (both UTF-8) as fnmatch() does
// with FNM_NOESCAPE and no other flag: "*" any run of characters,
// separators and leading dots included; "?" one character; "[...]" one
// character of a set, with ranges ("[a-z]") and "!" or "^" first for the
// characters not in it, and "]" first for itself; "[" with no closing "]" a
// plain "[". A backslash is a plain character, as it separates the folders
// of stored names; "[*]" matches a star. Characters, not bytes: "?"
// matches "ж".
bool MatchesPattern(std::string_view pattern, std::string_view text);

// True when `name` holds a character that makes it a pattern: "*", "?" or
// "[".
bool IsPattern(std::string_view name);

}  // namespace maf
