// End-to-end runs of the built program for the command line: the invoked name, the
// first operand as tool name, options, help and errors, and the standard-input digest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "digest/hash_names.h"
#include "tests/support/case_name.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::KnownDigest;
using test::ProgramResult;
using test::ProgramRun;
using test::RunProgram;
using test::TempDir;

const std::string kAbcSha256 = KnownDigest("sha256sum", test::kAbc);
const std::string kAbcMd5 = KnownDigest("md5sum", test::kAbc);
const std::string kEmptyMd5 = KnownDigest("md5sum", test::kEmpty);

std::string Usage(const std::string& argument_zero) {
  return "Usage of " + argument_zero + ":\n  -author\n    \t\n  -install string\n    \t\n";
}

// Runs the program through a symbolic link named `invoked_as` in a scratch directory.
class CommandLineTest : public ::testing::Test {
 protected:
  std::string Link(const std::string& invoked_as) {
    std::string link = dir_.Path(invoked_as);
    if (access(link.c_str(), F_OK) != 0) {
      EXPECT_EQ(symlink(test::PolysumBinary().c_str(), link.c_str()), 0) << link;
    }
    return link;
  }
  ProgramResult Run(const std::string& invoked_as, std::vector<std::string> arguments,
                    std::string input = {}) {
    ProgramRun run;
    run.argv = {Link(invoked_as)};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.input = std::move(input);
    run.cwd = dir_.root();
    return RunProgram(run);
  }

  TempDir dir_;
};

struct DispatchCase {
  const char* name;
  const char* invoked_as;
  std::vector<std::string> arguments;
  std::string expected_out;
};

const DispatchCase kDispatchCases[] = {
    {"tool name selects the algorithm", "sha256sum", {}, kAbcSha256 + "\n"},
    {"last extension is dropped", "sha512sum.bin", {}, KnownDigest("sha512sum", test::kAbc) + "\n"},
    {"only the last extension is dropped", "sha1sum.x.y", {}, ""},
    {"a leading dot leaves no name", ".md5sum", {}, ""},
    {"names are exact", "SHA256SUM", {}, ""},
    {"first operand names the tool", "polysum", {"sha256sum"}, kAbcSha256 + "\n"},
    {"first operand names an SHA-3 tool",
     "polysum",
     {"sha3sum256"},
     KnownDigest("sha3sum256", test::kAbc) + "\n"},
    {"no tool and no operands", "polysum", {}, ""},
    {"first operand is no tool", "polysum", {"sha256"}, ""},
    {"empty install goes on to the digests", "polysum", {"-install=", "md5sum"}, kAbcMd5 + "\n"},
    {"false author goes on to the digests", "polysum", {"-author=false", "md5sum"}, kAbcMd5 + "\n"},
    {"double dash before the tool", "polysum", {"--", "md5sum"}, kAbcMd5 + "\n"},
};

class DispatchTest : public CommandLineTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, PicksTheToolAndDigestsStandardInput) {
  const DispatchCase& c = GetParam();
  const ProgramResult result = Run(c.invoked_as, c.arguments, "abc\n");
  EXPECT_EQ(result.out, c.expected_out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DispatchTest, ::testing::ValuesIn(kDispatchCases),
                         test::CaseName());

TEST_F(CommandLineTest, EveryToolDigestsStandardInput) {
  for (const HashAlgorithm& tool : HashNames) {
    for (const test::Message message : {test::kEmpty, test::kAbc, test::k896Bits}) {
      const std::string name(tool.tool_name);
      const ProgramResult result = Run(name, {}, test::TestMessage(message));
      EXPECT_EQ(result.out, KnownDigest(tool.algorithm, message) + "\n")
          << name << ", message " << message;
    }
  }
}

TEST_F(CommandLineTest, StandardInputIsTrimmedAtBothEnds) {
  // Expected digests of "a b" and of "abc" followed by a lone 0xA0 byte, by Python's hashlib.
  const std::string a_space_b = "c8687a08aa5d6ed2044328fa6a697ab8e96dc34291e8c2034ae8c38e6fcc6d65";
  const std::string abc_lone_a0 =
      "307664ec84ca46daf0bf11c6be7fd4571b32c00a747b96a9817ff0f7ad1639d5";
  const std::string empty = KnownDigest("sha256sum", test::kEmpty);
  const std::pair<std::string, std::string> cases[] = {
      {"abc", kAbcSha256},
      {"abc\n", kAbcSha256},
      {"  abc\r\n", kAbcSha256},
      {"\tabc \n\n", kAbcSha256},
      {"", empty},
      {" \n\t ", empty},
      {" a b\n", a_space_b},
      {"abc\xc2\xa0", kAbcSha256},
      {"abc\xa0", abc_lone_a0},
      {"\xe3\x80\x80"
       "abc\xe2\x80\xa8",
       kAbcSha256},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(Run("sha256sum", {}, input).out, expected + "\n") << ::testing::PrintToString(input);
  }
  // Gigabyte-scale inputs are the benchmarks' business; a run of white space longer than
  // any buffer, between and after content, shows the held-back white space is handled.
  const std::string long_run(300'000, ' ');
  EXPECT_EQ(Run("sha256sum", {}, "a" + long_run + "b" + long_run).out,
            Run("sha256sum", {}, "a" + long_run + "b").out);
  EXPECT_NE(Run("sha256sum", {}, "a" + long_run + "b").out, Run("sha256sum", {}, "ab").out);
}

TEST_F(CommandLineTest, MdFiveLineIsThirtyTwoHexDigitsAndALineFeed) {
  EXPECT_EQ(Run("md5sum", {}, "abc\n").out, kAbcMd5 + "\n");
  EXPECT_EQ(Run("md5sum", {}, "").out, kEmptyMd5 + "\n");
}

TEST_F(CommandLineTest, OperandsAfterTheToolAreFilePatterns) {
  dir_.Write("sha1sum", "abc");
  dir_.Write("-author", "abc");
  // Under a tool's own name the first operand is a pattern even when it names a tool.
  EXPECT_EQ(Run("md5sum", {"sha1sum"}).out, kAbcMd5 + "  sha1sum\n");
  // Options end at the tool name, so "-author" after it is a file.
  const ProgramResult result = Run("polysum", {"sha256sum", "-author"}, "ignored");
  EXPECT_EQ(result.out, kAbcSha256 + "  -author\n");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(CommandLineTest, HelpPrintsUsageAndSucceeds) {
  for (const char* help : {"-help", "--h", "-h=1", "-h"}) {
    const ProgramResult result = Run("sha256sum", {help, "-x"});
    EXPECT_EQ(result.out, "") << help;
    EXPECT_EQ(result.err, Usage(dir_.Path("sha256sum"))) << help;
    EXPECT_EQ(result.exit_code, 0) << help;
  }
}

TEST_F(CommandLineTest, OptionErrorsPrintTheMessageAndUsageAndExitTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--x=1"}, "flag provided but not defined: -x"},
      {{"-author=yes"}, "invalid boolean value \"yes\" for -author: parse error"},
      {{"-author="}, "invalid boolean value \"\" for -author: parse error"},
      {{"-install"}, "flag needs an argument: -install"},
      {{"---x", "sha256sum"}, "bad flag syntax: ---x"},
  };
  for (const auto& [arguments, message] : cases) {
    const ProgramResult result = Run("polysum", arguments, "abc");
    EXPECT_EQ(result.out, "") << message;
    EXPECT_EQ(result.err, message + "\n" + Usage(dir_.Path("polysum")));
    EXPECT_EQ(result.exit_code, 2) << message;
  }
}

TEST_F(CommandLineTest, UsageNamesArgumentZeroUnchanged) {
  ProgramRun run;
  run.argv = {"./polysum", "-x"};
  Link("polysum");
  run.cwd = dir_.root();
  EXPECT_EQ(RunProgram(run).err, "flag provided but not defined: -x\n" + Usage("./polysum"));
}

TEST_F(CommandLineTest, BareArgumentZeroIsFoundAlongPath) {
  Link("sha1sum");
  ProgramRun run;
  run.argv = {"sha1sum"};
  run.env = std::vector<std::string>{"PATH=/nonexistent:" + dir_.root()};
  run.input = "abc";
  EXPECT_EQ(RunProgram(run).out, KnownDigest("sha1sum", test::kAbc) + "\n");
  // Not found along PATH: no invoked name, so the first operand decides.
  run.env = std::vector<std::string>{"PATH=/nonexistent"};
  run.argv = {"sha1sum", "md5sum"};
  EXPECT_EQ(RunProgram(run).out, kAbcMd5 + "\n");
}

TEST_F(CommandLineTest, EmptyArgumentVectorDoesNothing) {
  if (test::RunsUnderEmulator()) GTEST_SKIP() << "the emulator cannot start a program so";
  ProgramRun run;
  run.input = "abc";
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(CommandLineTest, ClosedPipeEndsTheRunEvenWithTheSignalIgnored) {
  ProgramRun run;
  run.argv = {Link("sha256sum")};
  run.input = "abc";
  run.stdout_to_closed_pipe = true;
  run.ignore_broken_pipe = true;
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace polysum
