/*
 * Checks name patterns by table: a row holds a pattern, a name and the expected answer, which is a
 * match, no match or a pattern that does not compile. Each row compiles its pattern afresh and
 * asks the result about the name only when that succeeds, so no state passes between rows. The
 * tests go from literal bytes through stars, question marks, classes and escapes to patterns that
 * must be refused.
 */
#include "digest/name_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace polysum {
namespace {

// Whether `name` matches `pattern`, or nothing when the pattern does not compile.
using MatchResult = std::optional<bool>;
// An optional holding false differs from an empty one, so a row that expects kNo fails when its
// pattern does not compile.
constexpr MatchResult kYes = true;
constexpr MatchResult kNo = false;
constexpr MatchResult kBad = std::nullopt;

MatchResult MatchName(std::string_view pattern, std::string_view name) {
  const std::optional<NamePattern> compiled = NamePattern::Compile(pattern);
  if (!compiled) return kBad;
  return compiled->Matches(name);
}

// Owns its strings, so a row can be built from a temporary such as std::string(300, 'a').
struct MatchCase {
  std::string pattern;
  std::string name;
  MatchResult expected;
};

void ExpectResults(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    // A failed EXPECT lets the later rows run. All rows fail at this one place, so the message has
    // to name the row.
    EXPECT_EQ(MatchName(c.pattern, c.name), c.expected)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

// The whole name must be used up: "abc" refuses both "abcd" and "ab". Outside a class, ']', '^',
// '-' and '!' are plain bytes.
TEST(MatchName, LiteralBytesMatchThemselvesExactly) {
  ExpectResults({
      {"abc", "abc", kYes},
      {"abc", "ABC", kNo},
      {"abc", "abcd", kNo},
      {"abc", "ab", kNo},
      {"", "", kYes},
      {"", "a", kNo},
      {"a]", "a]", kYes},
      {"^a-b!", "^a-b!", kYes},
      {"\xc3\xa9", "\xc3\xa9", kYes},
      {"\xff\xfe", "\xff\xfe", kYes},
      {"\xff", "\xfe", kNo},
  });
}

// In "abcbc" the star of "a*c" has to pass the first c and take "bcb". The row of 300 a's has no b
// to find, and a matcher that tried every placing of the six a's would face hundreds of billions
// of them.
TEST(MatchName, StarMatchesAnyRunWithoutSlash) {
  ExpectResults({
      {"*", "", kYes},
      {"*", "abc", kYes},
      {"*", ".hidden", kYes},
      {"**", "abc", kYes},
      {"a*", "a", kYes},
      {"a*", "ba", kNo},
      {"*c", "abc", kYes},
      {"a*c", "ac", kYes},
      {"a*c", "abcbc", kYes},
      {"a*c", "abcb", kNo},
      {"a*b*c", "aXbYbZc", kYes},
      {"*x*y*", "xxxy", kYes},
      {"*a*a*a*a*a*a*b", std::string(300, 'a'), kNo},
      {"*", "a/b", kNo},
      {"a*b", "a/b", kNo},
      {"a/*", "a/b", kYes},
      {"*\xa9", "\xc3\xa9", kYes},  // a star runs over bytes, not characters
  });
}

// Long patterns keep their automaton on the heap instead of in place; both must agree.
TEST(MatchName, PatternsOfManyTokensMatchAsShortOnesDo) {
  std::string stars;
  // Twenty "*a" pairs need at least twenty a's, so 25 match and 19 do not.
  for (int i = 0; i < 20; ++i) stars += "*a";
  ExpectResults({
      {std::string(31, '?'), std::string(31, 'x'), kYes},
      {std::string(40, '?'), std::string(40, 'x'), kYes},
      {std::string(40, '?'), std::string(39, 'x'), kNo},
      {stars, std::string(25, 'a'), kYes},
      {stars, std::string(19, 'a'), kNo},
      {stars + "b", std::string(30, 'a'), kNo},
  });
}

TEST(MatchName, QuestionMarkConsumesOneCharacterOrOneInvalidByte) {
  // Names with a cut sequence before "c" are written as two literals, because a hex escape would
  // take the c as another digit.
  ExpectResults({
      {"?", "a", kYes},
      {"?", "", kNo},
      {"?", "ab", kNo},
      {"?", "/", kNo},
      {"?x", ".x", kYes},
      {"?", "\xc3\xa9", kYes},
      {"??", "\xc3\xa9", kNo},
      {"?", "\xe2\x82\xac", kYes},
      {"?", "\xf0\x9f\x98\x80", kYes},
      {"?", "\xff", kYes},
      {"??", "\xff\xfe", kYes},
      {"?", "\xc3", kYes},
      {"a?c",
       "a\xe2\x82"
       "c",
       kNo},  // a cut sequence is two invalid bytes
      {"a??c",
       "a\xe2\x82"
       "c",
       kYes},
      {"?", "\xed\xa0\x80", kNo},  // a surrogate's bytes are three invalid bytes
  });
}

// A reversed range compiles but holds nothing, not even its ends. A class can match a slash, which
// '*' and '?' refuse.
TEST(MatchName, ClassesTestOneCharacterByCodePoint) {
  ExpectResults({
      {"[abc]", "b", kYes},
      {"[abc]", "d", kNo},
      {"[abc]", "", kNo},
      {"[abc]", "ab", kNo},
      {"[a-c]", "a", kYes},
      {"[a-c]", "c", kYes},
      {"[a-c]", "d", kNo},
      {"[a-cx]", "x", kYes},
      {"[c-a]", "b", kNo},
      {"[c-a]", "c", kNo},
      {"[[]", "[", kYes},
      {"[a^]", "^", kYes},
      {"[/]", "/", kYes},
      {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", kYes},
      {"[\xc3\xa0-\xc3\xbf]", "e", kNo},
      {"[\xc3\xa9]x", "\xc3\xa9x", kYes},
      {"[\xc3\xa9]", "\xc3", kNo},
      {"[\xef\xbf\xbd]", "\xff", kYes},  // an invalid byte is tested as U+FFFD
      {"[\xef\xbf\xbd]", "\xef\xbf\xbd", kYes},
  });
}

// Only a caret right after the bracket negates; the second one in "[^^]" is a member.
TEST(MatchName, CaretNegatesAndExclamationMarkIsLiteral) {
  ExpectResults({
      {"[^a-c]", "d", kYes},
      {"[^a-c]", "b", kNo},
      {"[^a]", "\xc3\xa9", kYes},
      {"[^\xc3\xa9]", "\xc3\xa9", kNo},
      {"[^\xc3\xa9]", "\xff", kYes},
      {"[^\xef\xbf\xbd]", "\xff", kNo},
      {"[^^]", "^", kNo},
      {"[!a]", "!", kYes},
      {"[!a]", "b", kNo},
      {"[^!]", "!", kNo},
  });
}

// An escaped character can still end a range: "[\\a-\\c]" takes b. An escaped hyphen makes no
// range, so "[a\\-z]" refuses b.
TEST(MatchName, BackslashMakesTheNextCharacterLiteral) {
  ExpectResults({
      {"\\*", "*", kYes},
      {"\\*", "a", kNo},
      {"\\?", "?", kYes},
      {"\\?", "a", kNo},
      {"\\[a]", "[a]", kYes},
      {"\\\\", "\\", kYes},
      {"\\a", "a", kYes},
      {"\\\xff", "\xff", kYes},
      {"[\\]]", "]", kYes},
      {"[\\-]", "-", kYes},
      {"[a\\-z]", "-", kYes},
      {"[a\\-z]", "b", kNo},
      {"[\\^a]", "^", kYes},
      {"[\\a-\\c]", "b", kYes},
  });
}

// "x[" must be refused even for "a", where matching would already fail at the x. An unescaped ']'
// closes a class at once, so "[]a]" is not a class holding ']'.
TEST(MatchName, MalformedPatternsAreReportedWhateverTheName) {
  for (const std::string name : {"", "a", "abc", "]", "-", "x"}) {
    ExpectResults({
        {"\\", name, kBad},     {"a\\", name, kBad},      {"[", name, kBad},
        {"[a", name, kBad},     {"[^", name, kBad},       {"[a-", name, kBad},
        {"[\\", name, kBad},    {"[\\]", name, kBad},     {"[]", name, kBad},
        {"[^]", name, kBad},    {"[]]", name, kBad},      {"[]a]", name, kBad},
        {"[^]a]", name, kBad},  {"[-a]", name, kBad},     {"[a-]", name, kBad},
        {"[a--]", name, kBad},  {"[a-c-e]", name, kBad},  {"[a\xff]", name, kBad},
        {"[\xc3]", name, kBad}, {"[\\\xff]", name, kBad}, {"[a-\xed\xa0\x80]", name, kBad},
        {"*[", name, kBad},     {"x[", name, kBad},       {"[x]\\", name, kBad},
    });
  }
}

}  // namespace
}  // namespace polysum
