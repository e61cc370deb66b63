/*
 * Runs the built program with its author option in several spellings and positions, and checks
 * that standard output is exactly the banner assembled here from the contact macros, even with
 * install options, operands and standard input beside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "install/contact.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

// The contact values come from the header the program's banner is built with.
std::string ExpectedBanner() {
  const std::string rule(40, '-');
  return "welcome to our website " POLYSUM_CONTACT_WEBSITE "\n" + rule +
         "\n"
         "\xe8\x85\xbe\xe8\xae\xaf\xe6\x89\xa3\xe6\x89\xa3\xef\xbc\x9a" POLYSUM_CONTACT_ACCOUNT
         "\n"
         "\xe7\x94\xb5\xe5\xad\x90\xe9\x82\xae\xe7\xae\xb1\xef\xbc\x9a" POLYSUM_CONTACT_EMAIL "\n" +
         rule + "\n";
}

// std::getline drops the line feeds and yields no empty string after a final one, so five ended
// lines give five entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(AuthorInformation, BannerIsFiveExactLines) {
  const RunResult result = RunCase({.argv = {PolysumBinary(), "-author"}});
  EXPECT_EQ(result.out, ExpectedBanner());
  const std::vector<std::string> lines = Lines(result.out);
  // Ends the test on a wrong count, since the next check indexes up to lines[4].
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[1], lines[4]);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(AuthorInformation, BannerWinsOverInstallerAndOperands) {
  const TempDir tmp;
  const std::string bin = tmp.MakeDir("bin");
  const std::vector<std::vector<std::string>> argument_lists{
      {"-author", "-install", bin, "sha256sum", "x"},
      {"-install", bin, "--author", "md5sum"},
      {"-install=" + bin, "-author=true"},
  };
  for (std::vector<std::string> arguments : argument_lists) {
    // The loop variable is a copy, so the program can be put in front; arguments[1] is then the
    // first option, which labels a failure.
    arguments.insert(arguments.begin(), PolysumBinary());
    const RunResult result = RunCase({.argv = arguments, .input = "abc"});
    EXPECT_EQ(result.out, ExpectedBanner()) << arguments[1];
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(bin));
  }
}

}  // namespace
}  // namespace polysum::test
