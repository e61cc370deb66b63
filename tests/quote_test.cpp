#include "base/quote.h"

#include <gtest/gtest.h>

#include <utility>

namespace polysum {
namespace {

struct QuoteCase {
  std::string_view value;
  std::string_view quoted;
};

using namespace std::string_view_literals;

const QuoteCase kQuoteCases[] = {
    {""sv, R"("")"sv},
    {"plain text"sv, R"("plain text")"sv},
    {"a\"b\\c"sv, R"("a\"b\\c")"sv},
    {"\a\b\f\n\r\t\v"sv, R"("\a\b\f\n\r\t\v")"sv},
    {"\x00\x01\x1f\x7f"sv, R"("\x00\x01\x1f\x7f")"sv},
    {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"sv,
     "\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\""sv},
    {"\xc2\x80"sv, R"("\u0080")"sv},              // C1 control
    {"\xc2\xa0"sv, R"("\u00a0")"sv},              // no-break space is a separator, not printable
    {"\xe2\x80\x8b"sv, R"("\u200b")"sv},          // zero width space (format)
    {"\xe2\x80\xa8"sv, R"("\u2028")"sv},          // line separator
    {"\xef\xbb\xbf"sv, R"("\ufeff")"sv},          // byte order mark
    {"\xef\xbf\xbd"sv, "\"\xef\xbf\xbd\""sv},     // a real U+FFFD is a printable symbol
    {"\xf3\xa0\x80\x81"sv, R"("\U000e0001")"sv},  // language tag (format)
    {"\xf0\x9f\x84\x80"sv, "\"\xf0\x9f\x84\x80\""sv},   // U+1F100, a number
    {"\xf4\x8f\xbf\xbf"sv, R"("\U0010ffff")"sv},        // noncharacter
    {"\xff\xfe"sv, R"("\xff\xfe")"sv},                  // invalid bytes, one escape each
    {"\xc0\xaf"sv, R"("\xc0\xaf")"sv},                  // overlong slash
    {"\xed\xa0\x80"sv, R"("\xed\xa0\x80")"sv},          // surrogate
    {"\xe4\xb8"sv, R"("\xe4\xb8")"sv},                  // cut short
    {"\xf4\x90\x80\x80"sv, R"("\xf4\x90\x80\x80")"sv},  // above U+10FFFF
};

TEST(QuoteValue, EscapesExactlyWhatIsNotPrintable) {
  for (const QuoteCase& c : kQuoteCases) {
    EXPECT_EQ(QuoteValue(c.value), c.quoted) << c.quoted;
  }
}

// A name goes into a message as it is only when all of it shows as written; otherwise it
// is quoted, and a name that begins with a double quote is too, so that it cannot pass for
// a quoted one.
TEST(ShowsAsItIs, OnlyTextWhoseEveryCharacterShows) {
  const std::pair<std::string_view, bool> cases[] = {
      {"disk.img"sv, true},
      {"Gr\u00fc\u00dfe aus K\u00f6ln.txt"sv, true},
      {"\u4e2d\u6587"sv, true},
      {"a \"quoted\" word"sv, true},
      {""sv, true},
      {"\"quoted\""sv, false},
      {"bad\nname"sv, false},
      {"\x1b[31mred"sv, false},
      {"tab\there"sv, false},
      {"del\x7f"sv, false},
      {"caf\xe9"sv, false},        // Latin-1, not UTF-8
      {"txt.\u202eexe"sv, false},  // right-to-left override
      {"a\u00a0b"sv, false},       // no-break space
  };
  for (const auto& [text, shows] : cases) {
    EXPECT_EQ(ShowsAsItIs(text), shows) << QuoteValue(text);
  }
}

TEST(IsPrintable, FollowsTheGeneralCategories) {
  for (const char32_t printable : {U' ', U'A', U'~', U'\u00e9', U'\u0301', U'\u4e2d', U'\u00b2',
                                   U'\u2014', U'\u20ac', U'\U0001F600'}) {
    EXPECT_TRUE(IsPrintable(printable)) << static_cast<unsigned>(printable);
  }
  for (const char32_t unprintable : {U'\0', U'\x7f', U'\u0085', U'\u00a0', U'\u2000', U'\u200b',
                                     U'\u3000', U'\ue000', U'\U000e0001', U'\u0378'}) {
    EXPECT_FALSE(IsPrintable(unprintable)) << static_cast<unsigned>(unprintable);
  }
}

}  // namespace
}  // namespace polysum
