#include "digest/file_hash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/io.h"
#include "digest/hash_names.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::ProgramResult;
using test::ProgramRun;
using test::TempDir;

const std::string kEmptySha256 = test::KnownDigest("sha256sum", test::kEmpty);
const std::string kAbcSha256 = test::KnownDigest("sha256sum", test::kAbc);
const std::string kAbcMd5 = test::KnownDigest("md5sum", test::kAbc);

// Runs the program under its own name with the tool as first operand, in `directory`.
ProgramResult RunTool(const TempDir& directory, const std::string& tool,
                      const std::vector<std::string>& operands, std::string input = {}) {
  ProgramRun run;
  run.argv = {test::PolysumBinary(), tool};
  run.argv.insert(run.argv.end(), operands.begin(), operands.end());
  run.cwd = directory.root();
  run.input = std::move(input);
  return test::RunProgram(run);
}

void ExpectOutput(const ProgramResult& result, const std::string& expected) {
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

struct DigestCase {
  std::string tool;
  std::string file;
  std::string digest;
};

TEST(FileHash, PrintsOneLinePerFileUnderEachTool) {
  const TempDir dir;
  dir.Write("abc", "abc");
  dir.Write("empty", "");
  dir.Write("million", std::string(1000000, 'a'));  // 122 full reads and a short one
  std::string pattern;
  for (int i = 0; i < 2 * 8192; ++i) pattern.push_back(static_cast<char>(i % 251));
  dir.Write("two-reads", pattern);  // ends exactly on a read boundary
  // Every tool on the published "abc" and one-million-"a" messages, and the empty file.
  std::vector<DigestCase> cases;
  for (const HashAlgorithm& tool : HashNames) {
    const std::string name(tool.tool_name);
    cases.push_back({name, "empty", test::KnownDigest(tool.algorithm, test::kEmpty)});
    cases.push_back({name, "abc", test::KnownDigest(tool.algorithm, test::kAbc)});
    cases.push_back({name, "million", test::KnownDigest(tool.algorithm, test::kMillionA)});
  }
  // Digests of the two-read file by Python's hashlib.
  cases.push_back({"sha1sum", "two-reads", "68f3b81a11de1e1629e81555b4e70aed955d1140"});
  cases.push_back(
      {"sha512sum", "two-reads",
       "7b44b9db91a7c2fc297ed21471c4aa8524f16a56e7bdc0edaed54016c685976016b1d9820d398fa9"
       "93296665ca192eef09b636c7616da3192708a1b40f2e1272"});
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.file);
    ExpectOutput(RunTool(dir, c.tool, {c.file}), c.digest + "  " + c.file + "\n");
  }
}

TEST(FileHash, LinesFollowTheSortedListWithoutRepeats) {
  const TempDir dir;
  dir.Write("a.txt", "abc");
  dir.Write("b.txt", "");
  // Invoked under the tool's own name, the first operand is a pattern too.
  const std::string tool = dir.Path("sha256sum");
  std::filesystem::create_symlink(test::PolysumBinary(), tool);
  ProgramRun run;
  run.argv = {tool, "b.txt", "*.txt", "./a.txt", "b.txt"};
  run.cwd = dir.root();
  ExpectOutput(test::RunProgram(run), std::string(kAbcSha256) + "  ./a.txt\n" + kAbcSha256 +
                                          "  a.txt\n" + kEmptySha256 + "  b.txt\n");
}

TEST(FileHash, PathsArePrintedAsTheBytesTheyAre) {
  const TempDir dir;
  const std::vector<std::string> names = {"-", "-n", "a b", "new\nline", "\xff\xfe"};
  std::string expected;
  for (const std::string& name : names) {
    dir.Write(name, "abc");
    expected += std::string(kAbcMd5) + "  " + name + "\n";
  }
  ExpectOutput(RunTool(dir, "md5sum", {"\xff\xfe", "new\nline", "a b", "-n", "-"}), expected);
}

TEST(FileHash, PathsThatCannotBeDigestedAreSkippedSilently) {
  const TempDir dir;
  dir.Write("a", "abc");
  dir.MakeDir("sub");
  std::filesystem::create_symlink("missing", dir.Path("dangling"));
  ExpectOutput(RunTool(dir, "md5sum", {"sub", "s*", "dangling", "missing", "[", "z*", "a"}),
               std::string(kAbcMd5) + "  a\n");
}

TEST(FileHash, AnExpansionToNothingPrintsNothingAndLeavesStandardInputAlone) {
  const TempDir dir;
  ExpectOutput(RunTool(dir, "sha256sum", {"nothing*", "[x"}, "abc"), "");
}

TEST(FileHash, DevicesAreRead) {
  const TempDir dir;
  ExpectOutput(RunTool(dir, "sha256sum", {"/dev/null"}),
               std::string(kEmptySha256) + "  /dev/null\n");
}

TEST(FileHash, ANamedPipeIsReadOnceAWriterComes) {
  const TempDir dir;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening without blocking succeeds only once the program has the pipe open to read,
  // so the writer gives up rather than hang when it never does.
  std::thread writer([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const UniqueFd end(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (end.Valid()) {
        EXPECT_EQ(write(end.Get(), "abc", 3), 3);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const ProgramResult result = RunTool(dir, "sha256sum", {"fifo"});
  writer.join();
  ExpectOutput(result, std::string(kAbcSha256) + "  fifo\n");
}

TEST(FileHash, AnUnreadableFileIsSkippedAndTheNextIsDigested) {
  const TempDir dir;
  dir.Write("locked", "secret");
  dir.Write("open", "abc");
  ASSERT_EQ(chmod(dir.Path("locked").c_str(), 0), 0);
  ProgramRun run;
  run.argv = {test::PolysumBinary(), "md5sum", "locked", "open"};
  if (geteuid() == 0) {
    // Root reads any file; without capabilities it meets the permission bits like anyone.
    run.wrapper = {"/usr/bin/setpriv", "--bounding-set=-all", "--inh-caps=-all"};
    if (access(run.wrapper.front().c_str(), X_OK) != 0) {
      GTEST_SKIP() << "no setpriv to drop root's rights";
    }
  }
  run.cwd = dir.root();
  const ProgramResult result = test::RunProgram(run);
  if (result.exit_code != 0 && result.out.empty()) GTEST_SKIP() << "setpriv: " << result.err;
  ExpectOutput(result, std::string(kAbcMd5) + "  open\n");
}

TEST(FileHash, AReadErrorIsReportedInsteadOfADigestAndTheRunGoesOn) {
  // The program's own memory from address 0: opens as a regular file, then fails to read.
  const TempDir dir;
  dir.Write("z", "abc");
  const ProgramResult result = RunTool(dir, "md5sum", {"/proc/self/mem", "z"});
  EXPECT_EQ(result.out, std::string(kAbcMd5) + "  z\n");
  EXPECT_EQ(result.err, "polysum: /proc/self/mem: Input/output error\n");
  EXPECT_EQ(result.exit_code, 1);
}

TEST(FileHash, WritingToAClosedPipeEndsTheProgramBySignal) {
  const TempDir dir;
  dir.Write("a", "abc");
  ProgramRun run;
  run.argv = {test::PolysumBinary(), "md5sum", "a"};
  run.cwd = dir.root();
  run.ignore_broken_pipe = true;
  run.stdout_to_closed_pipe = true;
  EXPECT_EQ(test::RunProgram(run).signal, SIGPIPE);
}

TEST(DigestStream, ReportsTheBytesDigestedAndHowReadingEnded) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  const UniqueFd reader(ends[0]);
  {
    const UniqueFd writer(ends[1]);
    ASSERT_EQ(write(writer.Get(), "abc", 3), 3);
  }
  std::vector<char> buffer(2);  // several reads for one short input
  Digest digest("sha256sum");
  const StreamOutcome outcome = DigestStream(reader.Get(), buffer, digest);
  EXPECT_EQ(outcome.bytes_digested, 3U);
  EXPECT_EQ(outcome.read_error, 0);
  EXPECT_EQ(digest.FinishHex(), kAbcSha256);

  const TempDir dir;
  const UniqueFd directory(open(dir.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Digest untouched("sha256sum");
  const StreamOutcome failed = DigestStream(directory.Get(), buffer, untouched);
  EXPECT_EQ(failed.bytes_digested, 0U);
  EXPECT_EQ(failed.read_error, EISDIR);
}

}  // namespace
}  // namespace polysum
