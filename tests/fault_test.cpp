// Faults the program must not hide: lost output, failed reads, and an environment that
// tries to change the crypto library's behaviour. Also reads and writes that come in
// pieces or are interrupted, which must change nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/io.h"
#include "digest/digest.h"
#include "tests/support/background_run.h"
#include "tests/support/install_report.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usage.h"

namespace polysum {
namespace {

using test::Case;
using test::TempDir;

const std::string kPolysum = test::PolysumBinary();
const std::string kMillionA = test::TestMessage(test::kMillionA);
const std::string kMillionASha256 = test::KnownDigest("sha256sum", test::kMillionA);
const std::string kAbcSha256 = test::KnownDigest("sha256sum", test::kAbc);
const std::string kWriteError = "polysum: write error: No space left on device\n";

using test::FaultShimEnvironment;

class FaultTest : public ::testing::Test {
 protected:
  void Expect(const Case& c) const { test::ExpectCase(c, dir_.root()); }

  TempDir dir_;
};

TEST_F(FaultTest, LostOutputIsReportedOnceAndEndsTheRunWithStatusOne) {
  dir_.Write("a", "abc");
  dir_.Write("b", "abc");
  dir_.MakeDir("bin");
  const Case cases[] = {
      {.name = "files, stopping at the first", .argv = {kPolysum, "sha256sum", "a", "b"}},
      {.name = "standard input", .argv = {kPolysum, "sha256sum"}},
      {.name = "installer", .argv = {kPolysum, "-install", "{root}/bin"}},
      {.name = "banner", .argv = {kPolysum, "-author"}},
  };
  for (Case c : cases) {
    c.input = "abc";
    c.stdout_to = test::Stdout::kFull;
    c.err = kWriteError;
    c.status = 1;
    Expect(c);
  }
}

TEST_F(FaultTest, LostOutputEndsTheRunBeforeAnotherFileIsOpened) {
  // After "a", a named pipe that no one writes to, whose opening would wait for ever, and
  // a file whose read fails, whose message would show that digesting went on.
  dir_.Write("a", "abc");
  ASSERT_EQ(mkfifo(dir_.Path("b").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/proc/self/mem", dir_.Path("c").c_str()), 0);
  const UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  const std::string err_path = dir_.Path("stderr");
  const UniqueFd err(open(err_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  test::BackgroundRun run({.argv = {kPolysum, "sha256sum", "a", "b", "c"}}, dir_.root(), full.Get(),
                          err.Get());
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 1) << "the run waits on the named pipe";
  run.Kill();
  EXPECT_EQ(test::ReadFile(err_path), kWriteError);
}

// After -h the usage text on standard error is all the run gives, so its loss fails the
// run. A malformed option keeps its own status.
TEST_F(FaultTest, LostUsageTextIsAFailure) {
  const UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  const std::string out_path = dir_.Path("stdout");
  const UniqueFd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::pair<const char*, int> cases[] = {{"-h", 1}, {"-help", 1}, {"-x", 2}};
  for (const auto& [option, status] : cases) {
    test::BackgroundRun run({.argv = {kPolysum, option}}, dir_.root(), out.Get(), full.Get());
    EXPECT_EQ(run.Wait(std::chrono::seconds(30)), status) << option;
  }
  EXPECT_EQ(test::ReadFile(out_path), "");
}

// Where a directory can be read like a file, its status still keeps it out of the list.
TEST_F(FaultTest, ADirectoryThatCanBeReadIsStillSkipped) {
  dir_.MakeDir("sub");
  dir_.Write("small", "abc");
  Expect({.name = "readable directory",
          .argv = {kPolysum, "sha256sum", "sub", "s*"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_READ_DIRECTORIES=1"),
          .out = kAbcSha256 + "  small\n"});
}

TEST_F(FaultTest, AFileThatGrowsAfterItsSizeWasTakenIsReadToItsEnd) {
  // Bytes "a" when the size is taken, after the first read; one million once the growth
  // is in, before the second: many reads past the size the program saw. kReadSize bytes
  // fill the first read exactly, twice that the second.
  constexpr std::size_t kGrown = 1'000'000;
  for (const std::size_t size : {std::size_t{10000}, kReadSize, 2 * kReadSize}) {
    dir_.Write("grows", std::string(size, 'a'));
    Expect({.name = "growing from " + std::to_string(size),
            .argv = {kPolysum, "sha256sum", "grows"},
            .env = FaultShimEnvironment("POLYSUM_FAULT_GROW_BY=" + std::to_string(kGrown - size)),
            .out = kMillionASha256 + "  grows\n"});
  }
}

TEST_F(FaultTest, AReadThatStopsOneByteShortOfTheSizeIsNotTheEnd) {
  // Each file's last byte comes in a read of its own: for "abc", the read before the
  // size is taken brings "ab"; for the million, the last of many reads stops short.
  dir_.Write("abc", "abc");
  dir_.Write("million", kMillionA);
  Expect({.name = "reads short of the end",
          .argv = {kPolysum, "sha256sum", "abc", "million"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_SHORT_OF_END=1"),
          .out = kAbcSha256 + "  abc\n" + kMillionASha256 + "  million\n"});
}

// The byte counts of the writes to standard output in a run with `log` set.
std::vector<std::size_t> WriteSizes(const std::string& log) {
  std::vector<std::size_t> sizes;
  std::istringstream lines(test::ReadFile(log));
  for (std::size_t size = 0; lines >> size;) sizes.push_back(size);
  return sizes;
}

TEST_F(FaultTest, EachLineGoesOutInAWriteOfItsOwn) {
  // Lines of 73 bytes: 64 hex digits, two spaces, a six-byte name, a line feed. A big file
  // among small ones, and a terminal beside a file, change nothing.
  constexpr std::size_t kLine = 73;
  dir_.Write("100000", "abc");
  dir_.Write("100001", std::string(std::size_t{1} << 20, 'x'));
  dir_.Write("100002", "abc");
  dir_.Write("100003", "");
  for (const test::Stdout stdout_to : {test::Stdout::kCaptured, test::Stdout::kTerminal}) {
    const std::string log = dir_.Path("writes");
    (void)std::remove(log.c_str());
    const test::RunResult result =
        test::RunCase({.argv = {kPolysum, "sha256sum", "1*"},
                       .env = FaultShimEnvironment("POLYSUM_FAULT_WRITE_LOG=" + log),
                       .stdout_to = stdout_to},
                      dir_.root());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(WriteSizes(log), std::vector<std::size_t>(4, kLine));
  }
}

// The sizes of the lines of `text`, which ends in a line feed.
std::vector<std::size_t> LineSizes(const std::string& text) {
  std::vector<std::size_t> sizes;
  for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    sizes.push_back(end + 1 - start);
  }
  return sizes;
}

TEST_F(FaultTest, LinesOfMoreThan8192BytesGoOutInAWriteOfTheirOwnToo) {
  // Installer report lines hold a link's path and the program's, each about 4080 bytes:
  // the program is copied into a directory with a path that long, and links there.
  constexpr std::size_t kDirectoryLength = 4080;
  std::string directory = dir_.root();
  while (kDirectoryLength - directory.size() > 202) directory += "/" + std::string(200, 'd');
  directory += "/" + std::string(kDirectoryLength - directory.size() - 1, 'e');
  std::filesystem::create_directories(directory);
  const std::string program = directory + "/polysum";
  std::filesystem::copy_file(kPolysum, program);
  const std::string report = test::Report(directory + "/", program, true);
  const std::vector<std::size_t> line_sizes = LineSizes(report);
  ASSERT_GT(*std::min_element(line_sizes.begin(), line_sizes.end()), 8192U);
  const std::string log = dir_.Path("writes");
  Expect({.name = "installer report",
          .argv = {program, "-install", directory},
          .env = FaultShimEnvironment("POLYSUM_FAULT_WRITE_LOG=" + log),
          .binary = program,
          .out = report});
  EXPECT_EQ(WriteSizes(log), line_sizes);

  // An error message under a long argument zero, which holds no slash.
  const std::string message = std::string(9000, 'x') + ": standard input: Is a directory\n";
  const std::string error_log = dir_.Path("error-writes");
  Expect({.name = "error message",
          .argv = {std::string(9000, 'x'), "sha256sum"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_ERROR_WRITE_LOG=" + error_log),
          .stdin_path = "{root}",
          .err = message,
          .status = 1});
  EXPECT_EQ(WriteSizes(error_log), std::vector<std::size_t>{message.size()});
}

TEST_F(FaultTest, AFailedReadOfStandardInputPrintsNoDigest) {
  Expect({.name = "directory as standard input",
          .argv = {kPolysum, "sha256sum"},
          .stdin_path = "{root}",  // Reading a directory fails with EISDIR.
          .err = "polysum: standard input: Is a directory\n",
          .status = 1});
}

TEST_F(FaultTest, MessagesNameTheProgramAsInvoked) {
  ASSERT_EQ(symlink(kPolysum.c_str(), dir_.Path("sha256sum").c_str()), 0);
  const Case cases[] = {
      {.name = "invoked as sha256sum",
       .argv = {"{root}/sha256sum", "/proc/self/mem"},
       .err = "sha256sum: /proc/self/mem: Input/output error\n",
       .status = 1},
      // An empty name has no final component to give; the program's own name stands in.
      {.name = "empty argument zero",
       .argv = {"", "sha256sum"},
       .stdin_path = "/",
       .err = "polysum: standard input: Is a directory\n",
       .status = 1},
  };
  for (const Case& c : cases) Expect(c);
}

// The names in a message come from outside, the file's and the program's own. One that
// holds a control character, bytes that are not UTF-8 or a character that does not show is
// quoted and escaped, so that it can neither split the message nor reach the terminal as a
// command; so is one that begins with a double quote, which would pass for quoted.
TEST_F(FaultTest, MessagesQuoteNamesThatWouldNotShowAsTheyAre) {
  const std::string kIoError = ": Input/output error\n";
  // Each file, the operand that names it (a "[" must be escaped), and how it is shown.
  struct Named {
    std::string file;
    std::string operand;
    std::string shown;
  };
  const Named files[] = {
      {"bad\nname\x1b[31mred", "bad\nname\x1b\\[31mred", R"("bad\nname\x1b[31mred")"},
      {"caf\xe9", "caf\xe9", R"("caf\xe9")"},
      {"txt.\u202eexe", "txt.\u202eexe", R"("txt.\u202eexe")"},
      {"\"quoted\"", "\"quoted\"", R"("\"quoted\"")"},
      {"Gr\u00fc\u00dfe aus K\u00f6ln.txt", "Gr\u00fc\u00dfe aus K\u00f6ln.txt",
       "Gr\u00fc\u00dfe aus K\u00f6ln.txt"},
  };
  for (const Named& named : files) {
    dir_.Write(named.file, "abc");
    Expect({.name = named.shown,
            .argv = {kPolysum, "sha256sum", named.operand},
            .env = FaultShimEnvironment("POLYSUM_FAULT_READ_LIMIT=0"),
            .err = "polysum: " + named.shown + kIoError,
            .status = 1});
  }
  // A bare argument zero that is not on PATH: the first operand names the tool.
  dir_.Write("plain", "abc");
  Expect({.name = "program name with controls",
          .argv = {"\x1b]0;owned\a", "sha256sum", "plain"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_READ_LIMIT=0"),
          .err = R"("\x1b]0;owned\a": plain)" + kIoError,
          .status = 1});
}

TEST_F(FaultTest, AReadFailingMidFileGivesNoDigestForThatFile) {
  dir_.Write("big", kMillionA);
  dir_.Write("small", "abc");
  // "small" is read in full before the limit; "big" fails part-way through.
  Expect({.name = "read limit",
          .argv = {kPolysum, "sha256sum", "big", "small"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_READ_LIMIT=20000"),
          .out = kAbcSha256 + "  small\n",
          .err = "polysum: big: Input/output error\n",
          .status = 1});
}

TEST_F(FaultTest, ShortReadsInterruptionsAndPartialWritesChangeNothing) {
  dir_.Write("big", kMillionA);
  dir_.Write("small", "abc");
  const std::string files_out = kMillionASha256 + "  big\n" + kAbcSha256 + "  small\n";
  for (const std::string seed : {"1", "2", "3"}) {
    const std::vector<std::string> chaos = FaultShimEnvironment("POLYSUM_FAULT_CHAOS=" + seed);
    const Case cases[] = {
        {.name = "files, seed " + seed,
         .argv = {kPolysum, "sha256sum", "big", "small"},
         .env = chaos,
         .out = files_out},
        {.name = "standard input, seed " + seed,
         .argv = {kPolysum, "sha256sum"},
         .env = chaos,
         .input = "\t " + kMillionA + "\r\n",
         .out = kMillionASha256 + "\n"},
        {.name = "option error, seed " + seed,
         .argv = {kPolysum, "-x"},
         .env = chaos,
         .err = "flag provided but not defined: -x\n" + test::ExpectedUsage(kPolysum),
         .status = 2},
    };
    for (const Case& c : cases) Expect(c);
  }
}

}  // namespace
}  // namespace polysum
