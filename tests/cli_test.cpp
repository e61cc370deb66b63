// End-to-end runs of the built program for the command line: the invoked name, the
// first operand as tool name, options, help and errors, and the standard-input digest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "tests/support/case_name.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usage.h"

namespace polysum {
namespace {

using test::Case;
using test::ExpectedUsage;
using test::KnownDigest;
using test::TempDir;

// Built at start-up in order of definition, so these two must stay above kDispatchCases, whose
// rows copy them into their expected output.
const std::string kAbcSha256 = KnownDigest("sha256sum", test::kAbc);
const std::string kAbcMd5 = KnownDigest("md5sum", test::kAbc);

// Runs cases in a scratch directory. An argument zero of "{root}/NAME" is made a symbolic
// link to the program first, so that the program finds itself under that name.
class CommandLineTest : public ::testing::Test {
 protected:
  // access follows symbolic links, so a name that already leads to a file is left alone. Cases of
  // one test can therefore share a link, and a file written under that name beforehand is never
  // replaced.
  void Link(const std::string& name) const {
    const std::string link = dir_.Path(name);
    if (access(link.c_str(), F_OK) != 0) {
      EXPECT_EQ(symlink(test::PolysumBinary().c_str(), link.c_str()), 0) << link;
    }
  }
  // For "{root}/sha256sum" the eight characters of the prefix are cut off and the link is named
  // "sha256sum". An argument zero without the prefix gets no link, so tests that use a bare or
  // relative name call Link themselves. The emptiness check must come first, since one test passes
  // no arguments at all and front() would then be undefined.
  void LinkArgumentZero(const Case& c) const {
    constexpr std::string_view kInRoot = "{root}/";
    if (!c.argv.empty() && c.argv.front().starts_with(kInRoot)) {
      Link(c.argv.front().substr(kInRoot.size()));
    }
  }
  // The link has to exist before the program is started, so cases run through here rather than by
  // calling ExpectCase directly.
  void Expect(const Case& c) const {
    LinkArgumentZero(c);
    test::ExpectCase(c, dir_.root());
  }

  // GoogleTest builds a new fixture for each test, so links and files do not carry over from one
  // test to the next, though they do between the cases of one loop.
  TempDir dir_;
};

// Rows that pick no tool give input but no expected output, leaving Case's defaults as the
// expectation. Only one extension goes: "sha512sum.bin" becomes "sha512sum", a tool, while
// "sha1sum.x.y" becomes "sha1sum.x", which is none.
const Case kDispatchCases[] = {
    {.name = "tool name selects the algorithm",
     .argv = {"{root}/sha256sum"},
     .input = "abc\n",
     .out = kAbcSha256 + "\n"},
    {.name = "last extension is dropped",
     .argv = {"{root}/sha512sum.bin"},
     .input = "abc\n",
     .out = KnownDigest("sha512sum", test::kAbc) + "\n"},
    {.name = "only the last extension is dropped",
     .argv = {"{root}/sha1sum.x.y"},
     .input = "abc\n"},
    {.name = "a leading dot leaves no name", .argv = {"{root}/.md5sum"}, .input = "abc\n"},
    {.name = "names are exact", .argv = {"{root}/SHA256SUM"}, .input = "abc\n"},
    {.name = "first operand names the tool",
     .argv = {"{root}/polysum", "sha256sum"},
     .input = "abc\n",
     .out = kAbcSha256 + "\n"},
    {.name = "first operand names an SHA-3 tool",
     .argv = {"{root}/polysum", "sha3sum256"},
     .input = "abc\n",
     .out = KnownDigest("sha3sum256", test::kAbc) + "\n"},
    {.name = "no tool and no operands", .argv = {"{root}/polysum"}, .input = "abc\n"},
    {.name = "first operand is no tool", .argv = {"{root}/polysum", "sha256"}, .input = "abc\n"},
    {.name = "empty install goes on to the digests",
     .argv = {"{root}/polysum", "-install=", "md5sum"},
     .input = "abc\n",
     .out = kAbcMd5 + "\n"},
    {.name = "false author goes on to the digests",
     .argv = {"{root}/polysum", "-author=false", "md5sum"},
     .input = "abc\n",
     .out = kAbcMd5 + "\n"},
    {.name = "double dash before the tool",
     .argv = {"{root}/polysum", "--", "md5sum"},
     .input = "abc\n",
     .out = kAbcMd5 + "\n"},
    {.name = "md5 line is 32 hex digits and a line feed",
     .argv = {"{root}/md5sum"},
     .input = "abc\n",
     .out = kAbcMd5 + "\n"},
};

// CommandLineTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DispatchTest : public CommandLineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DispatchTest, PicksTheToolAndDigestsStandardInput) {
  Expect(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, DispatchTest, ::testing::ValuesIn(kDispatchCases),
                         test::CaseName());

TEST_F(CommandLineTest, EveryToolDigestsStandardInput) {
  // Walks the program's own table, so a tool added there is tested here too and needs a known
  // digest for its algorithm. The link made for a tool's first message serves the other two.
  for (const Tool& tool : HashNames) {
    for (const test::Message message : {test::kEmpty, test::kAbc, test::k896Bits}) {
      const std::string name(tool.tool_name);
      Expect({.name = name + ", message " + std::to_string(message),
              .argv = {"{root}/" + name},
              .input = test::TestMessage(message),
              .out = KnownDigest(tool.algorithm, message) + "\n"});
    }
  }
}

TEST_F(CommandLineTest, StandardInputIsTrimmedAtBothEnds) {
  // Expected digests of "a b" and of "abc" followed by a lone 0xA0 byte, by Python's hashlib.
  const std::string a_space_b = "c8687a08aa5d6ed2044328fa6a697ab8e96dc34291e8c2034ae8c38e6fcc6d65";
  const std::string abc_lone_a0 =
      "307664ec84ca46daf0bf11c6be7fd4571b32c00a747b96a9817ff0f7ad1639d5";
  const std::string empty = KnownDigest("sha256sum", test::kEmpty);
  // The bytes C2 A0 are U+00A0 in UTF-8 and are trimmed, but A0 alone is no valid character and
  // stays as content. The last row has U+3000 in front and U+2028 behind; its literal is split
  // because "abc" would otherwise be read as more digits of the hex escape.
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
    Expect({.name = ::testing::PrintToString(input),
            .argv = {"{root}/sha256sum"},
            .input = input,
            .out = expected + "\n"});
  }
}

TEST_F(CommandLineTest, WhiteSpaceLongerThanWhatIsHeldBackIsTrimmedOnlyAtTheEnds) {
  // Gigabyte-scale inputs are the benchmarks' business; a run of white space longer than
  // any buffer, between and after content, shows the held-back white space is handled.
  // Expected: the digest of "a", 300,000 spaces, "b", by Python's hashlib.
  const std::string a_run_b = "bcb3a188b45b2838b31433e9e89910f63d149edb0163780ffc758752d5ce3279";
  const std::string long_run(300'000, ' ');
  // All three share one digest: the inner run must be hashed in full, the trailing one dropped. In
  // the last case the run ends the first piece and looks like trailing space until "b" arrives.
  const Case cases[] = {
      {.name = "inner run", .input = "a" + long_run + "b"},
      {.name = "inner and trailing runs", .input = "a" + long_run + "b" + long_run},
      {.name = "inner run split across reads", .input_pieces = {"a" + long_run, "b\n"}},
  };
  // Taken by value, because the shared arguments and expected output are filled in on each copy.
  for (Case c : cases) {
    c.argv = {"{root}/sha256sum"};
    c.out = a_run_b + "\n";
    Expect(c);
  }
}

TEST_F(CommandLineTest, StandardInputIsTrimmedAcrossReads) {
  // Expected digests of "abc def" and of "abc", U+3000 between spaces, "def", by Python's
  // hashlib.
  const std::string abc_space_def =
      "010971ea0013a09d91df437de2cd6f66df4dbdf78974926175d8421055ad1f62";
  const std::string abc_ideographic_space_def =
      "35bf2bddbbc834f87afbf117e5f70bd851447fbc6a355309467c1434aff9e866";
  // White space at the end of a piece counts only if content follows: " " is kept before "def" but
  // dropped before a final line feed. The last row cuts the three bytes of U+3000 after the
  // second, so they must be joined before they can be judged.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"abc ", "def"}, abc_space_def},
      {{"abc", " ", "def\n"}, abc_space_def},
      {{" \t", "abc", " ", "\n"}, kAbcSha256},
      {{"abc \xe3\x80", "\x80 def"}, abc_ideographic_space_def},
  };
  for (const auto& [pieces, expected] : cases) {
    Expect({.name = ::testing::PrintToString(pieces),
            .argv = {"{root}/sha256sum"},
            .input_pieces = pieces,
            .out = expected + "\n"});
  }
}

TEST_F(CommandLineTest, OperandsAfterTheToolAreFilePatterns) {
  // The file names are chosen to be mistaken for a tool and for an option. Both hold "abc", so the
  // digest shows that the file was read and not the input "ignored".
  dir_.Write("sha1sum", "abc");
  dir_.Write("-author", "abc");
  const Case cases[] = {
      {.name = "under a tool's own name the first operand is a pattern even when it names a tool",
       .argv = {"{root}/md5sum", "sha1sum"},
       .out = kAbcMd5 + "  sha1sum\n"},
      {.name = "options end at the tool name, so -author after it is a file",
       .argv = {"{root}/polysum", "sha256sum", "-author"},
       .input = "ignored",
       .out = kAbcSha256 + "  -author\n"},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(CommandLineTest, HelpPrintsUsageAndSucceeds) {
  // The undefined -x that follows would be an error if parsing went on, so this also shows that
  // help stops it.
  for (const char* help : {"-help", "--h", "-h=1", "-h"}) {
    Expect({.name = help,
            .argv = {"{root}/sha256sum", help, "-x"},
            .err = ExpectedUsage("{root}/sha256sum")});
  }
}

TEST_F(CommandLineTest, OptionErrorsPrintTheMessageAndUsageAndExitTwo) {
  // The message names an undefined flag with one dash and without its value, so "--x=1" is
  // reported as "-x".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--x=1"}, "flag provided but not defined: -x"},
      {{"-author=yes"}, "invalid boolean value \"yes\" for -author: parse error"},
      {{"-author="}, "invalid boolean value \"\" for -author: parse error"},
      {{"-install"}, "flag needs an argument: -install"},
      {{"---x", "sha256sum"}, "bad flag syntax: ---x"},
  };
  for (const auto& [arguments, message] : cases) {
    Case c{.name = message,
           .argv = {"{root}/polysum"},
           .input = "abc",
           .err = message + "\n" + ExpectedUsage("{root}/polysum"),
           .status = 2};
    // Argument zero is already in place, so the row's arguments go after it.
    c.argv.insert(c.argv.end(), arguments.begin(), arguments.end());
    Expect(c);
  }
}

TEST_F(CommandLineTest, BareArgumentZeroIsFoundAlongPath) {
  // The bare name has no "{root}/" prefix, so Expect would not make this link. It exists in both
  // cases; only PATH decides whether it is found, and the second case yields an MD5 digest because
  // it is not.
  Link("sha1sum");
  const Case cases[] = {
      {.name = "found along PATH",
       .argv = {"sha1sum"},
       .env = {"PATH=/nonexistent:{root}"},
       .input = "abc",
       .out = KnownDigest("sha1sum", test::kAbc) + "\n"},
      {.name = "not found along PATH: no invoked name, so the first operand decides",
       .argv = {"sha1sum", "md5sum"},
       .env = {"PATH=/nonexistent"},
       .input = "abc",
       .out = kAbcMd5 + "\n"},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(CommandLineTest, EmptyArgumentVectorDoesNothing) {
  if (test::RunsUnderEmulator()) GTEST_SKIP() << "the emulator cannot start a program so";
  // Input is supplied, yet no output is expected.
  Expect({.name = "empty argument vector", .argv = {}, .input = "abc"});
}

TEST_F(CommandLineTest, UsageNamesArgumentZeroUnchanged) {
  // Made by hand, as "./polysum" lacks the prefix. The usage must repeat that text as given, not a
  // resolved path.
  Link("polysum");
  Expect({.name = "relative argument zero",
          .argv = {"./polysum", "-x"},
          .err = "flag provided but not defined: -x\n" + ExpectedUsage("./polysum"),
          .status = 2});
}

TEST_F(CommandLineTest, ClosedPipeEndsTheRunEvenWithTheSignalIgnoredOrBlocked) {
  const Case cases[] = {
      {.name = "signal ignored", .ignore_broken_pipe = true},
      {.name = "signal blocked", .block_broken_pipe = true},
      {.name = "signal ignored and blocked", .ignore_broken_pipe = true, .block_broken_pipe = true},
  };
  for (Case c : cases) {
    c.argv = {"{root}/sha256sum"};
    c.input = "abc";
    c.stdout_to = test::Stdout::kClosedPipe;
    // With SIGPIPE being 13 this is 141, the status shells give a process ended by that signal.
    // Ignored or blocked, the signal would not end the program by itself; the write would merely
    // fail with EPIPE.
    c.status = 128 + SIGPIPE;
    Expect(c);
  }
}

}  // namespace
}  // namespace polysum
