/*
 * Checks command-line option parsing against a table, then the usage text. Each row holds the
 * arguments and the outcome expected of them: parsed options, an error message or a request for
 * help. The parameterised test runs once per row, picks its branch from what the row expects, and
 * then requires the result variant to hold the matching alternative.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace polysum {
namespace {

// The table fills these fields by position, so a new field belongs at the end, with a default, or
// the existing rows change their meaning.
struct ParseCase {
  const char* name;
  // The views point at string literals, which last as long as the program, so the table may keep
  // them.
  std::vector<std::string_view> arguments;
  // Exactly one of these outcomes is expected.
  std::optional<Options> options = std::nullopt;
  std::optional<std::string> error = std::nullopt;
  bool help = false;

  // GoogleTest finds this function by argument-dependent lookup and prints the row's name instead
  // of the bytes of the struct.
  friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }
};

// The operands default to none, so a row that leaves them out also checks that no argument was
// left over as an operand.
Options Expect(bool author, std::string install, std::vector<std::string> operands = {}) {
  return Options{author, std::move(install), std::move(operands)};
}

// Parsing runs left to right and stops at the first operand, at "--" (which is dropped), or at the
// first error or help request. "-install" takes the next argument whatever it looks like, but
// "-author" takes a value only after an equals sign, so in {"-author", "false"} the word false is
// an operand. The value starts after the first equals sign: "--install=a=b" gives "a=b". A syntax
// error quotes the whole argument, while other errors give the flag's name with one dash, so
// "--x=1" is reported as "-x".
const ParseCase kCases[] = {
    {"nothing", {}, Expect(false, "")},
    {"operands only", {"sha256sum", "a*"}, Expect(false, "", {"sha256sum", "a*"})},
    {"author", {"-author"}, Expect(true, "")},
    {"double dash is the same option", {"--author"}, Expect(true, "")},
    {"author=1 is true", {"-author=1"}, Expect(true, "")},
    {"author=t is true", {"-author=t"}, Expect(true, "")},
    {"author=T is true", {"-author=T"}, Expect(true, "")},
    {"author=TRUE is true", {"-author=TRUE"}, Expect(true, "")},
    {"author=true is true", {"-author=true"}, Expect(true, "")},
    {"author=True is true", {"-author=True"}, Expect(true, "")},
    // After a bare -author, so that a false value has to change the outcome.
    {"author=0 is false", {"-author", "-author=0"}, Expect(false, "")},
    {"author=f is false", {"-author", "-author=f"}, Expect(false, "")},
    {"author=F is false", {"-author", "-author=F"}, Expect(false, "")},
    {"author=FALSE is false", {"-author", "-author=FALSE"}, Expect(false, "")},
    {"author=false is false", {"-author", "-author=false"}, Expect(false, "")},
    {"author=False is false", {"-author", "-author=False"}, Expect(false, "")},
    {"last value wins", {"-author=true", "-author=0"}, Expect(false, "")},
    {"author never takes the next argument", {"-author", "false"}, Expect(true, "", {"false"})},
    {"install with the next argument", {"-install", "dir"}, Expect(false, "dir")},
    {"install takes an option-like value", {"-install", "-author"}, Expect(false, "-author")},
    {"install takes a double dash", {"-install", "--"}, Expect(false, "--")},
    {"install with equals", {"--install=a=b"}, Expect(false, "a=b")},
    {"install empty value", {"-install="}, Expect(false, "")},
    {"install last value wins", {"-install=a", "-install", "b"}, Expect(false, "b")},
    {"double dash ends options", {"--", "-author"}, Expect(false, "", {"-author"})},
    {"lone dash is an operand", {"-", "-author"}, Expect(false, "", {"-", "-author"})},
    {"empty argument is an operand", {"", "-author"}, Expect(false, "", {"", "-author"})},
    {"options end at the first operand",
     {"-author", "x", "-install", "d"},
     Expect(true, "", {"x", "-install", "d"})},
    {"triple dash", {"---x"}, std::nullopt, "bad flag syntax: ---x"},
    {"dash equals", {"-=v"}, std::nullopt, "bad flag syntax: -=v"},
    {"double dash equals", {"--=v"}, std::nullopt, "bad flag syntax: --=v"},
    {"unknown flag", {"-x"}, std::nullopt, "flag provided but not defined: -x"},
    {"unknown flag drops its value", {"--x=1"}, std::nullopt, "flag provided but not defined: -x"},
    {"names are case-sensitive",
     {"-Author"},
     std::nullopt,
     "flag provided but not defined: -Author"},
    {"bad boolean",
     {"-author=yes"},
     std::nullopt,
     "invalid boolean value \"yes\" for -author: parse error"},
    {"empty boolean",
     {"-author="},
     std::nullopt,
     "invalid boolean value \"\" for -author: parse error"},
    {"boolean value is quoted",
     {"-author=a\"\n"},
     std::nullopt,
     "invalid boolean value \"a\\\"\\n\" for -author: parse error"},
    {"install without a value", {"-install"}, std::nullopt, "flag needs an argument: -install"},
    {"error after good options",
     {"-author", "-y"},
     std::nullopt,
     "flag provided but not defined: -y"},
    {"help", {"-help"}, std::nullopt, std::nullopt, true},
    {"short help, two dashes", {"--h"}, std::nullopt, std::nullopt, true},
    {"help with a value", {"-h=1"}, std::nullopt, std::nullopt, true},
    {"help stops parsing before a later error", {"-h", "-x"}, std::nullopt, std::nullopt, true},
};

class ParseOptionsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseOptionsTest, GivesTheExpectedOutcome) {
  const ParseCase& c = GetParam();
  const ParseResult result = ParseOptions(c.arguments);
  // This asks whether the row expects options at all, not whether they are set: the row without
  // arguments comes here with author false and an empty install.
  if (c.options) {
    const auto* options = std::get_if<Options>(&result);
    // get_if gives null when the variant holds another alternative, so this has to stop the test
    // before the fields are read.
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->author, c.options->author);
    EXPECT_EQ(options->install, c.options->install);
    EXPECT_EQ(options->operands, c.options->operands);
  } else if (c.error) {
    const auto* error = std::get_if<OptionError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, *c.error);
  } else {
    // A row with neither options nor an error expects help. For {"-h", "-x"} the unknown flag
    // after the help request must not turn the result into an error.
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(result));
  }
}

// GoogleTest wants test names that are unique and made of letters, digits and underscores, while
// the rows' names hold spaces and equals signs, so a name generator is passed in. Two rows must
// not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Table, ParseOptionsTest, ::testing::ValuesIn(kCases), test::CaseName());

// Below each option comes a line of four spaces and a tab, with no description after them. These
// trailing blanks are part of the expected text, so an editor that strips them from the output's
// source would break the match.
TEST(UsageText, ListsBothOptionsInNameOrder) {
  EXPECT_EQ(UsageText("./polysum"),
            "Usage of ./polysum:\n"
            "  -author\n"
            "    \t\n"
            "  -install string\n"
            "    \t\n");
}

}  // namespace
}  // namespace polysum
