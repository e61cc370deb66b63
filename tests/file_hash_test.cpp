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
#include <utility>
#include <vector>

#include "base/io.h"
#include "digest/digest.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::Case;
using test::ExpectCase;
using test::TempDir;

const std::string kEmptySha256 = test::KnownDigest("sha256sum", test::kEmpty);
const std::string kAbcSha256 = test::KnownDigest("sha256sum", test::kAbc);
const std::string kAbcMd5 = test::KnownDigest("md5sum", test::kAbc);

const std::string kPolysum = test::PolysumBinary();

TEST(FileHash, PrintsOneLinePerFileUnderEachTool) {
  const TempDir dir;
  dir.Write("abc", "abc");
  dir.Write("empty", "");
  dir.Write("million", test::TestMessage(test::kMillionA));  // 122 full reads and a short one
  std::string pattern;
  for (std::size_t i = 0; i < 2 * kReadSize; ++i) pattern.push_back(static_cast<char>(i % 251));
  dir.Write("two-reads", pattern);  // ends exactly on a read boundary
  std::vector<Case> cases;
  const auto add = [&](const std::string& tool, const std::string& file,
                       const std::string& digest) {
    cases.push_back({.name = tool + " " + file,
                     .argv = {kPolysum, tool, file},
                     .out = digest + "  " + file + "\n"});
  };
  // Every tool on the published "abc" and one-million-"a" messages, and the empty file.
  for (const Tool& tool : HashNames) {
    const std::string name(tool.tool_name);
    add(name, "empty", test::KnownDigest(tool.algorithm, test::kEmpty));
    add(name, "abc", test::KnownDigest(tool.algorithm, test::kAbc));
    add(name, "million", test::KnownDigest(tool.algorithm, test::kMillionA));
  }
  // Digests of the two-read file by Python's hashlib.
  add("sha1sum", "two-reads", "68f3b81a11de1e1629e81555b4e70aed955d1140");
  add("sha512sum", "two-reads",
      "7b44b9db91a7c2fc297ed21471c4aa8524f16a56e7bdc0edaed54016c685976016b1d9820d398fa9"
      "93296665ca192eef09b636c7616da3192708a1b40f2e1272");
  for (const Case& c : cases) ExpectCase(c, dir.root());
}

TEST(FileHash, LinesFollowTheSortedListWithoutRepeats) {
  const TempDir dir;
  dir.Write("a.txt", "abc");
  dir.Write("b.txt", "");
  // Invoked under the tool's own name, the first operand is a pattern too.
  std::filesystem::create_symlink(kPolysum, dir.Path("sha256sum"));
  ExpectCase(
      {.name = "sorted once",
       .argv = {"{root}/sha256sum", "b.txt", "*.txt", "./a.txt", "b.txt"},
       .out = kAbcSha256 + "  ./a.txt\n" + kAbcSha256 + "  a.txt\n" + kEmptySha256 + "  b.txt\n"},
      dir.root());
}

TEST(FileHash, PathsArePrintedAsTheBytesTheyAre) {
  const TempDir dir;
  for (const char* name : {"-", "-n", "a b", "new\nline", "\xff\xfe"}) dir.Write(name, "abc");
  ExpectCase({.name = "odd names",
              .argv = {kPolysum, "md5sum", "\xff\xfe", "new\nline", "a b", "-n", "-"},
              .out = kAbcMd5 + "  -\n" + kAbcMd5 + "  -n\n" + kAbcMd5 + "  a b\n" + kAbcMd5 +
                     "  new\nline\n" + kAbcMd5 + "  \xff\xfe\n"},
             dir.root());
}

// A relative path of `length` bytes: folders of 200-byte names, then a file name.
std::string LongPath(std::size_t length) {
  std::string path;
  while (length - path.size() > 255) path += std::string(199, 'd') + "/";
  return path + std::string(length - path.size(), 'f');
}

TEST(FileHash, LinesOfLongPathsComeWhole) {
  // Lines around a page (just under, at and just over 4096 bytes), and one under the
  // longest digest, with paths near the longest the system opens from the temporary folder.
  const TempDir dir;
  std::vector<Case> cases;
  for (const auto& [tool, length] : {std::pair{"md5sum", 4060}, std::pair{"md5sum", 4061},
                                     std::pair{"md5sum", 4062}, std::pair{"sha512sum", 4030}}) {
    const std::string path = LongPath(length);
    dir.Write(path, "abc");
    cases.push_back({.name = std::string(tool) + ", a path of " + std::to_string(length),
                     .argv = {kPolysum, tool, path},
                     .out = test::KnownDigest(tool, test::kAbc) + "  " + path + "\n"});
  }
  for (const Case& c : cases) ExpectCase(c, dir.root());
}

TEST(FileHash, PathsThatCannotBeDigestedAreSkippedSilently) {
  const TempDir dir;
  dir.Write("a", "abc");
  dir.MakeDir("sub");
  std::filesystem::create_symlink("missing", dir.Path("dangling"));
  ExpectCase({.name = "skipped",
              .argv = {kPolysum, "md5sum", "sub", "s*", "dangling", "missing", "[", "z*", "a"},
              .out = kAbcMd5 + "  a\n"},
             dir.root());
}

TEST(FileHash, AnExpansionToNothingPrintsNothingAndLeavesStandardInputAlone) {
  const TempDir dir;
  ExpectCase({.name = "nothing", .argv = {kPolysum, "sha256sum", "nothing*", "[x"}, .input = "abc"},
             dir.root());
}

TEST(FileHash, DevicesAreRead) {
  ExpectCase({.name = "/dev/null",
              .argv = {kPolysum, "sha256sum", "/dev/null"},
              .out = kEmptySha256 + "  /dev/null\n"});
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
  const Case c{
      .name = "fifo", .argv = {kPolysum, "sha256sum", "fifo"}, .out = kAbcSha256 + "  fifo\n"};
  const test::RunResult result = test::RunCase(c, dir.root());
  writer.join();
  test::ExpectResult(result, c);
}

TEST(FileHash, AnUnreadableFileIsSkippedAndTheNextIsDigested) {
  const TempDir dir;
  dir.Write("locked", "secret");
  dir.Write("open", "abc");
  ASSERT_EQ(chmod(dir.Path("locked").c_str(), 0), 0);
  Case c{.name = "locked",
         .argv = {kPolysum, "md5sum", "locked", "open"},
         .out = kAbcMd5 + "  open\n"};
  if (geteuid() == 0) {
    // Root reads any file; without capabilities it meets the permission bits like anyone,
    // and may not enter a checkout in another user's folder of mode 0700: it runs a copy.
    if (std::string(POLYSUM_SETPRIV).empty()) GTEST_SKIP() << "no setpriv to drop root's rights";
    c.wrapper = {POLYSUM_SETPRIV, "--bounding-set=-all", "--inh-caps=-all"};
    c.binary = c.argv.front() = dir.Path("polysum");
    std::filesystem::copy_file(kPolysum, c.binary);
  }
  const test::RunResult result = test::RunCase(c, dir.root());
  if (result.status != 0 && result.out.empty()) GTEST_SKIP() << "setpriv: " << result.err;
  test::ExpectResult(result, c);
}

TEST(FileHash, WritingToAClosedPipeEndsTheProgramBySignal) {
  const TempDir dir;
  dir.Write("a", "abc");
  ExpectCase({.name = "closed pipe",
              .argv = {kPolysum, "md5sum", "a"},
              .stdout_to = test::Stdout::kClosedPipe,
              .ignore_broken_pipe = true,
              .status = 128 + SIGPIPE},
             dir.root());
}

// Files holding "abc", enough that their lines are more than a pipe holds; returns the
// lines expected for them in order.
std::string WriteManyFiles(const TempDir& dir, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::to_string(100000 + i);
    dir.Write(name, "abc");
    lines.append(kAbcSha256).append("  ").append(name).push_back('\n');
  }
  return lines;
}

TEST(FileHash, LinesOfManyFilesComeWholeAndInOrder) {
  const TempDir dir;
  const std::string lines = WriteManyFiles(dir, 4000);  // 288,000 bytes of lines
  ExpectCase({.name = "many files", .argv = {kPolysum, "sha256sum", "1*"}, .out = lines},
             dir.root());
}

TEST(FileHash, APipeClosedMidRunEndsTheProgramBySignal) {
  const TempDir dir;
  const std::string lines = WriteManyFiles(dir, 4000);
  const test::RunResult result =
      test::RunCase({.argv = {kPolysum, "sha256sum", "1*"},
                     .stdout_to = test::Stdout::kPipeClosedAfterFirstRead,
                     .ignore_broken_pipe = true},
                    dir.root());
  EXPECT_EQ(result.status, 128 + SIGPIPE);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(result.out.empty());
  EXPECT_TRUE(lines.starts_with(result.out));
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
  EXPECT_EQ(digest.FinishHex().Text(), kAbcSha256);

  const TempDir dir;
  const UniqueFd directory(open(dir.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Digest untouched("sha256sum");
  const StreamOutcome failed = DigestStream(directory.Get(), buffer, untouched);
  EXPECT_EQ(failed.bytes_digested, 0U);
  EXPECT_EQ(failed.read_error, EISDIR);
}

TEST(DigestStream, StopsAtAKnownSizeOnlyAfterAShortReadThatReachesIt) {
  // A pipe kept open with nothing more in it: a read past "abc" fails with EAGAIN, which
  // shows whether one was made.
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC), 0);
  const UniqueFd reader(ends[0]);
  const UniqueFd writer(ends[1]);
  struct SizeCase {
    std::uint64_t known_size;
    std::size_t buffer_size;
    int read_error;
  };
  const SizeCase cases[] = {
      {3, kReadSize, 0},                       // the short read reaches the size: done
      {0, kReadSize, EAGAIN},                  // no size known
      {2, kReadSize, EAGAIN},                  // the size does not match what came
      {4, kReadSize, EAGAIN}, {3, 3, EAGAIN},  // a full read may end exactly at the end, or not
  };
  for (const SizeCase& c : cases) {
    ASSERT_EQ(write(writer.Get(), "abc", 3), 3);
    std::vector<char> buffer(c.buffer_size);
    Digest digest("sha256sum");
    const StreamOutcome outcome = DigestStream(reader.Get(), buffer, digest, c.known_size);
    EXPECT_EQ(outcome.bytes_digested, 3U) << c.known_size << " " << c.buffer_size;
    EXPECT_EQ(outcome.read_error, c.read_error) << c.known_size << " " << c.buffer_size;
  }
}

}  // namespace
}  // namespace polysum
