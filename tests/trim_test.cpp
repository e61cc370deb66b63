#include "app/trim.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/collecting_sink.h"

namespace polysum {
namespace {

using namespace std::string_view_literals;

struct TrimCase {
  std::string_view input;
  std::string_view trimmed;
};

const TrimCase kTrimCases[] = {
    {"abc"sv, "abc"sv},
    {"abc\n"sv, "abc"sv},
    {"  abc\r\n"sv, "abc"sv},
    {"\tabc \n\n"sv, "abc"sv},
    {"\v\fabc\x0b"sv, "abc"sv},
    {""sv, ""sv},
    {" \t\r\n"sv, ""sv},
    {"a b"sv, "a b"sv},
    {"\xc2\xa0"
     "abc\xc2\xa0"sv,
     "abc"sv},                   // no-break space, both ends
    {"abc\xa0"sv, "abc\xa0"sv},  // a lone 0xA0 byte is not white space
    {"\x85"
     "abc\x85"sv,
     "\x85"
     "abc\x85"sv},                           // nor a lone 0x85
    {"\xc2\x85x\xc2\x85"sv, "x"sv},          // but U+0085 in UTF-8 is
    {"\xe3\x80\x80x\xe2\x80\xa9"sv, "x"sv},  // ideographic space, paragraph separator
    {"\xe2\x80\x8bx\xef\xbb\xbf"sv, "\xe2\x80\x8bx\xef\xbb\xbf"sv},  // U+200B and U+FEFF stay
    {" \xff \x01 "sv, "\xff \x01"sv},  // invalid UTF-8 stops the trimming
    {"\xe2\x80 "sv, "\xe2\x80"sv},     // a cut-short sequence is not white space
    {"x \xc0\xa0"sv, "x \xc0\xa0"sv},  // overlong space is not white space
    {"x\xe2\x80"
     "\xc2\xa0"sv,
     "x\xe2\x80"sv},                        // a valid space after an invalid byte goes
    {"\xed\xa0\x80 "sv, "\xed\xa0\x80"sv},  // surrogate
};

TEST(TrimWhiteSpace, RemovesWhiteSpaceAtBothEndsOnly) {
  for (const TrimCase& c : kTrimCases) {
    EXPECT_EQ(TrimWhiteSpace(c.input), c.trimmed) << ::testing::PrintToString(std::string(c.input));
  }
}

TEST(IsWhiteSpace, IsExactlyTheUnicodeWhiteSpaceSet) {
  const std::u32string white =
      U"\t\n\v\f\r \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004"
      U"\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f"
      U"\u3000";
  for (char32_t c = 0; c < 0x3100; ++c) {
    EXPECT_EQ(IsWhiteSpace(c), white.find(c) != std::u32string::npos)
        << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(IsWhiteSpace(0xFEFF));
  EXPECT_FALSE(IsWhiteSpace(0x10FFFF));
}

std::string TrimInChunks(std::string_view input, std::mt19937& random) {
  test::CollectingSink sink;
  StreamTrimmer trimmer(sink);
  std::uniform_int_distribution<std::size_t> length(0, 6);
  while (!input.empty()) {
    const std::size_t take = std::min(length(random), input.size());
    trimmer.Feed(input.substr(0, take));
    input.remove_prefix(take);
  }
  trimmer.Finish();
  return sink.kept();
}

TEST(StreamTrimmer, KeepsWhatWholeInputTrimmingKeepsForEveryTableCase) {
  std::mt19937 random(1);
  for (const TrimCase& c : kTrimCases) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      EXPECT_EQ(TrimInChunks(c.input, random), c.trimmed)
          << ::testing::PrintToString(std::string(c.input));
    }
  }
}

TEST(StreamTrimmer, AgreesWithWholeInputTrimmingOnRandomInputs) {
  // Pieces chosen so that random strings are dense in white space, multi-byte characters,
  // near misses and broken sequences.
  const std::string_view pieces[] = {
      " ",        "\t",   "\n",           "a",           "\xc2\xa0",     "\xc2",
      "\xa0",     "\x85", "\xe3\x80\x80", "\xe3\x80",    "\xe2\x80\x8b", "\xf0\x9f\x98\x80",
      "\xf0\x9f", "\xff", "\xed\xa0\x80", "\xe1\x9a\x80"};
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 12);
  for (int trial = 0; trial < 3000; ++trial) {
    std::string input;
    for (int n = count(random); n > 0; --n) input.append(pieces[pick(random)]);
    ASSERT_EQ(TrimInChunks(input, random), TrimWhiteSpace(input))
        << ::testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace polysum
