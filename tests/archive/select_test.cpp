// Choosing members: by position, by stored or display name, by pattern.
#include "maf/select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maf {
namespace {

// Each pair is run through MatchesPattern, and the cases pin down its rules. "*" and "?" cross
// path separators. A backslash is an ordinary character. "[...]" takes ranges, and "!" or "^"
// negates it. An unclosed "[" matches itself. "?" takes one character, not one byte. Case matters.
TEST(MatchesPatternTest, MatchesAsFnmatchWithoutEscapes) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", ".txt", true},
      {"*.txt", ".hidden.txt", true},  // no special leading dot
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"a?c", "abc", true},
      {"a*c", "ac", true},
      {"a*c", "abbbc", true},
      {"a*c", "abbbd", false},
      {"*a*b*c*", "xxaxxbxxcxx", true},
      {"*a*b*c*", "xxaxxcxxbxx", false},
      {"**x", "abcx", true},
      // "*" crosses separators: stored names are whole paths.
      {"C:\\*.txt", "C:\\docs\\a.txt", true},
      {"*\\docs\\*", "C:\\docs\\a.txt", true},
      {"/home/*", "/home/u/a", true},
      // A backslash is a plain character.
      {"C:\\a.txt", "C:\\a.txt", true},
      {"a\\*", "a\\bc", true},
      {"a\\*", "a*", false},
      {"a\\?", "a?", false},
      // Sets and ranges.
      {"[abc].txt", "b.txt", true},
      {"[abc].txt", "d.txt", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "ax", false},
      {"[^a-c]x", "dx", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[*]", "*", true},
      {"[*]", "a", false},
      {"[?]", "?", true},
      {"[[]", "[", true},
      // "[" with no closing "]" stands for itself.
      {"[abc", "[abc", true},
      {"a[", "a[", true},
      {"a[", "ab", false},
      // Characters, not bytes.
      {"?.txt", "ж.txt", true},
      {"??.txt", "ж.txt", false},
      {"[а-я]*", "жук", true},
      {"[а-я]*", "Жук", false},
      {"*ёт*", "Отчёт.txt", true},
      {"?", "\U0001F600", true},
      // Case matters.
      {"*.TXT", "a.txt", false},
      // Long texts do not take exponential time.
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) {
    // Streaming the pattern and the text into the message names the failing case, since every case
    // fails at this same line.
    EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
  }
}

// Members in windows-1251, as stored.
std::vector<TFileNfo> Members() {
  // Nine members with only fn set. Index 5 holds raw windows-1251 bytes. "#2" is named like a
  // position, and "[1].txt" looks like a pattern. Index 8 has an empty name. Together they let the
  // cases check which rule wins when rules overlap.
  std::vector<TFileNfo> entries;
  for (const char* name :
       {"C:\\docs\\a.txt", "C:\\docs\\b.txt", "D:\\pics\\a.jpg", "C:\\other\\a.txt",
        "/home/u/notes.md", "D:\\\xD4\xEE\xF2\xEE\\\xCB\xE5\xF2\xEE.jpg", "#2", "[1].txt", ""}) {
    TFileNfo entry;
    entry.fn = name;
    entries.push_back(entry);
  }
  return entries;
}

// For each list of names, the expected indices are ascending and each member appears once. The
// unmatched names keep the order given, and a name given twice appears twice.
TEST(SelectMembersTest, ChoosesByPositionNameAndPattern) {
  struct Case {
    const char* label;
    std::vector<std::string> names;
    std::vector<std::size_t> indices;
    std::vector<std::string> unmatched;
  };
  // Positions are one-based, so "#3" and "#1" give indices 2 and 0, returned sorted as {0, 2}.
  // With nine members, "#9" is index 8, while "#10" and "#0" stay unmatched. The display name
  // "a.txt" chooses both index 0 and index 3.
  const Case cases[] = {
      {"NothingNamed", {}, {}, {}},
      {"StoredName", {"C:\\docs\\b.txt"}, {1}, {}},
      {"StoredNameIsWhole", {"C:\\docs"}, {}, {"C:\\docs"}},
      {"DisplayNameChoosesEveryMemberOfIt", {"a.txt"}, {0, 3}, {}},
      {"DecodedName", {"D:\\Фото\\Лето.jpg"}, {5}, {}},
      {"DecodedDisplayName", {"Лето.jpg"}, {5}, {}},
      {"PosixDisplayName", {"notes.md"}, {4}, {}},
      {"PatternOnDisplayNames", {"*.jpg"}, {2, 5}, {}},
      {"PatternOnStoredNames", {"C:\\docs\\*"}, {0, 1}, {}},
      {"PatternInCyrillic", {"Л?то.*"}, {5}, {}},
      {"Positions", {"#3", "#1"}, {0, 2}, {}},
      {"PositionWithZeros", {"#003"}, {2}, {}},
      {"PositionLast", {"#9"}, {8}, {}},
      {"PositionOutOfRange", {"#10", "#0"}, {}, {"#10", "#0"}},
      {"PositionHuge", {"#99999999999999999999999"}, {}, {"#99999999999999999999999"}},
      // "#N" is always a position, even where a member bears that name.
      {"PositionBeforeName", {"#2"}, {1}, {}},
      {"HashThatIsNoPosition", {"#x"}, {}, {"#x"}},
      // A name that looks like a pattern is matched exactly too.
      {"BracketsExactly", {"[1].txt"}, {7}, {}},
      {"BracketsAsPattern", {"[1]*"}, {}, {"[1]*"}},
      {"EmptyName", {""}, {8}, {}},
      {"EachMemberOnce", {"a.txt", "*.txt", "#1"}, {0, 1, 3, 7}, {}},
      {"MissingNamesInTheOrderGiven",
       {"zzz", "a.txt", "*.doc", "#42"},
       {0, 3},
       {"zzz", "*.doc", "#42"}},
      {"SameMissingNameTwice", {"zzz", "zzz"}, {}, {"zzz", "zzz"}},
      {"CaseMatters", {"A.TXT"}, {}, {"A.TXT"}},
      // Names as `maf list` prints them, backslashes escaped, choose too.
      {"AsListed", {"C:\\\\docs\\\\b.txt"}, {1}, {}},
      {"PatternAsListed", {"C:\\\\docs\\\\*"}, {0, 1}, {}},
  };
  const std::vector<TFileNfo> entries = Members();
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case's label to every failure inside this iteration, since all cases
    // share one loop.
    SCOPED_TRACE(c.label);
    // CodePage(1251) tells SelectMembers how to decode the stored bytes before comparing them with
    // the names, which are UTF-8.
    const MemberSelection selection = SelectMembers(entries, c.names, CodePage(1251));
    EXPECT_EQ(selection.indices, c.indices);
    EXPECT_EQ(selection.unmatched, c.unmatched);
  }
}

// The same stored bytes are decoded here as code page 1252, which gives other letters.
TEST(SelectMembersTest, NamesAreReadInTheCodePageGiven) {
  const std::vector<TFileNfo> entries = Members();
  // The same bytes in code page 1252.
  MemberSelection selection = SelectMembers(entries, {"Lðòî.jpg"}, CodePage(1252));
  // A name that differs from the 1252 reading of member 5 in its first letter chooses nothing.
  EXPECT_EQ(selection.indices, std::vector<std::size_t>{});
  // Of two names that differ only in the case of one letter, just the exact 1252 reading of member
  // 5 chooses it. The other is reported unmatched, because case matters.
  selection = SelectMembers(entries, {"ËåòÎ.jpg", "Ëåòî.jpg"}, CodePage(1252));
  EXPECT_EQ(selection.indices, std::vector<std::size_t>{5});
  EXPECT_EQ(selection.unmatched, std::vector<std::string>{"ËåòÎ.jpg"});
}

}  // namespace
}  // namespace maf
