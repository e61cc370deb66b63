// End-to-end runs for the two places where the program decides whether bytes are valid
// UTF-8: trimming standard input, where only a well-formed character can be white space,
// and quoting a bad -author value, where every byte of an ill-formed sequence is escaped.
// The forms are those RFC 3629 rules out: overlong three- and four-byte forms,
// surrogates, values above U+10FFFF, bytes that never start a sequence, and sequences
// cut short, by other bytes or by the end of the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/usage.h"

namespace polysum::test {
namespace {

struct TrimCase {
  std::string name;
  std::string input;
  std::string sha256;  ///< Of what trimming keeps, by Python's hashlib.
};

// Only the ASCII white space at the ends is trimmed, and, where a comment says so, a valid
// white space character.
const TrimCase kTrimCases[] = {
    {"ends inside a three-byte sequence", "abc\xe2\x82",
     "867e0b772bd045a82c4a687824d1ea86f81977bbf33e2bfc4c8cfb462fc7adbe"},
    {"white space before a cut-short end is inner", "abc \n\xe2\x82",
     "29435c2e5cac6436b05b3cc7c5089f03ff66670a9cae3f5857ffb1e5ff6d693b"},
    {"only a cut-short four-byte sequence", " \xf0\x9f\x98",
     "b38af6aef10b9620ceb4fe55a4aaf8def5e4d9bd99bd1ebff06a0d44220546a2"},
    {"overlong three-byte spaces",
     "\xe0\x80\xa0"
     "abc\xe0\x80\xa0",
     "de8a9e374baeda0ce126def84879749c030028a3d38c392a50deb32938299a10"},
    {"overlong three-byte U+0085 and U+00A0",
     "\xe0\x82\x85"
     "abc\xe0\x82\xa0",
     "49cf78a848fc95ddccb6b5842d2874ef76751834e897bf7a0512da5593fc2a83"},
    {"overlong four-byte space and U+2028",
     "\xf0\x80\x80\xa0"
     "abc\xf0\x82\x80\xa8",
     "0a18965eb322aa072b89ac681acfe5979f5e9bfe0120b797dd4379c4925a336f"},
    {"overlong four-byte U+3000",
     "\xf0\x83\x80\x80"
     "abc\xf0\x83\x80\x80",
     "6b572dbfa9e2a9cd1fcde9042bb26ba0458ee72e49dca971402ccc04660568fe"},
    {"surrogates",
     "\xed\xa0\x80"
     "abc\xed\xbf\xbf",
     "22a4bd8c3fc27499d03c470903e07670e713f158e08c1d6ab39cd3999dca03c3"},
    {"above U+10FFFF",
     "\xf4\x90\x80\x80"
     "abc\xf5\x80\x80\x80",
     "08e170bc03e73403cd1c1c4e3b22d3f80e1c57acb62d8e2eee91eb9b07b4e898"},
    {"bytes that never start a sequence",
     "\xf8\x88\x80\x80\x80"
     "abc\xff",
     "02662bc6b9aaf87b6714795b23add3e49229319bbb5f6a96b41fbf36c93c25cc"},
    {"cut short before white space", "abc\xe3\x80\xe3\x80\x80 ",  // and U+3000
     "6d5e4de815bdbcc71a849835973945b318e635ab6f203b4064549beff90c4944"},
    {"cut short after white space",
     "\xe3\x80\x80\xe3\x80"
     "abc",  // U+3000 too
     "a7a6fb5e1cec3b6a6f2460e3d84fd01828bb618a8892ac165691db176670bded"},
};

std::vector<std::string> OneByteEach(const std::string& input) {
  std::vector<std::string> pieces;
  for (const char byte : input) pieces.emplace_back(1, byte);
  return pieces;
}

TEST(Utf8Forms, IllFormedSequencesAreNeverTrimmedFromStandardInput) {
  for (const TrimCase& c : kTrimCases) {
    const std::string out = c.sha256 + "\n";
    ExpectCase(
        {.name = c.name, .argv = {PolysumBinary(), "sha256sum"}, .input = c.input, .out = out});
    // A byte per read: every sequence is cut by a read boundary, and a cut-short one
    // at the end is still held back when the input ends.
    ExpectCase({.name = c.name + ", a byte per read",
                .argv = {PolysumBinary(), "sha256sum"},
                .input_pieces = OneByteEach(c.input),
                .out = out});
  }
}

TEST(Utf8Forms, EveryByteOfAnIllFormedSequenceIsEscapedInABadAuthorValue) {
  // Beside each ill-formed form, the first or last well-formed one, which is not escaped
  // byte by byte.
  const std::pair<std::string, std::string> cases[] = {
      {"\xe0\x80\xa0", R"(\xe0\x80\xa0)"},                  // overlong space
      {"\xe0\x9f\xbf", R"(\xe0\x9f\xbf)"},                  // overlong U+07FF
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},                     // U+0800, a letter
      {"\xf0\x80\x80\xa0", R"(\xf0\x80\x80\xa0)"},          // overlong space
      {"\xf0\x8f\xbf\xbf", R"(\xf0\x8f\xbf\xbf)"},          // overlong U+FFFF
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},             // U+10000, a letter
      {"\xed\xa0\x80", R"(\xed\xa0\x80)"},                  // first surrogate
      {"\xed\xbf\xbf", R"(\xed\xbf\xbf)"},                  // last surrogate
      {"\xed\x9f\xbf", R"(\ud7ff)"},                        // U+D7FF, unassigned
      {"\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},          // U+110000
      {"\xf4\x8f\xbf\xbf", R"(\U0010ffff)"},                // U+10FFFF, a noncharacter
      {"\xf5\x80\x80\x80", R"(\xf5\x80\x80\x80)"},          // a lead byte beyond U+10FFFF
      {"\xf8\x88\x80\x80\x80", R"(\xf8\x88\x80\x80\x80)"},  // five-byte form
      {"\xfe\xff", R"(\xfe\xff)"},
      {"\xe4\xb8", R"(\xe4\xb8)"},                          // cut short by the end
      {"\xe4\xb8x", R"(\xe4\xb8x)"},                        // cut short by ASCII
      {"\xf0\x9f\x98\xc3\xa9", "\\xf0\\x9f\\x98\xc3\xa9"},  // cut short by another character
  };
  for (const auto& [value, quoted] : cases) {
    ExpectCase({.name = quoted,
                .argv = {PolysumBinary(), "-author=" + value},
                .err = "invalid boolean value \"" + quoted + "\" for -author: parse error\n" +
                       ExpectedUsage(PolysumBinary()),
                .status = 2});
  }
}

}  // namespace
}  // namespace polysum::test
