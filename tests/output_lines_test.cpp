// Output goes out a line at a time, each line in one write as soon as it is complete:
// runs that share a pipe never cut each other's lines, and a watcher sees a finished
// file's line while the run is still busy with the next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/io.h"
#include "base/messages.h"
#include "tests/support/background_run.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

const std::string kAbcSha256 = KnownDigest("sha256sum", kAbc);
constexpr std::chrono::seconds kPatience{30};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start + 1));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Reads `fd` to its end in small reads with pauses, so that the pipe fills and the
// writers wait on it.
std::string ReadSlowly(int fd) {
  std::string all;
  std::array<char, 1024> buffer{};
  for (;;) {
    const std::ptrdiff_t got = ReadSome(fd, buffer);
    if (got <= 0) return all;
    all.append(buffer.data(), static_cast<std::size_t>(got));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

TEST(OutputLines, TwoRunsSharingASlowPipeKeepEveryLineWhole) {
  // Long names make long lines, still well within what a pipe keeps whole in one write.
  const TempDir dir;
  const std::string padding(150, 'x');
  std::vector<std::string> expected;
  for (const char* folder : {"a", "b"}) {
    for (int i = 0; i < 1500; ++i) {
      std::string path = std::string(folder) + "/";
      path.append(std::to_string(10000 + i)).append(padding);
      dir.Write(path, "abc");
      expected.push_back(kAbcSha256 + "  ");
      expected.back().append(path).push_back('\n');
    }
  }
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  const UniqueFd err(open("/dev/null", O_WRONLY | O_CLOEXEC));
  BackgroundRun first({.argv = {PolysumBinary(), "sha256sum", "a/*"}}, dir.root(), writer.Get(),
                      err.Get());
  BackgroundRun second({.argv = {PolysumBinary(), "sha256sum", "b/*"}}, dir.root(), writer.Get(),
                       err.Get());
  writer = UniqueFd();  // the pipe ends when both runs end
  std::vector<std::string> lines = SplitLines(ReadSlowly(reader.Get()));
  EXPECT_EQ(first.Wait(kPatience), 0);
  EXPECT_EQ(second.Wait(kPatience), 0);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(lines == expected) << "the lines of the two runs were cut or mixed";
}

TEST(OutputLines, AFinishedFilesLineIsOutWhileTheRunWaitsForTheNext) {
  // The run opens the named pipe "b" after digesting "a", and waits there for a writer.
  const TempDir dir;
  dir.Write("a", "abc");
  ASSERT_EQ(mkfifo(dir.Path("b").c_str(), 0600), 0);
  dir.Write("c", "abc");
  const std::string out_path = dir.Path("out");
  const UniqueFd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const UniqueFd err(open("/dev/null", O_WRONLY | O_CLOEXEC));
  BackgroundRun run({.argv = {PolysumBinary(), "sha256sum", "[abc]"}}, dir.root(), out.Get(),
                    err.Get());
  const std::string first_line = kAbcSha256 + "  a\n";
  EXPECT_TRUE(WaitUntil(kPatience, [&] { return ReadFile(out_path) == first_line; }))
      << "a's line is not out while the run waits";
  EXPECT_EQ(run.Wait(std::chrono::milliseconds(0)), std::nullopt) << "the run did not wait";

  // A writer lets the run go on to the end.
  UniqueFd fifo;
  EXPECT_TRUE(WaitUntil(kPatience, [&] {
    fifo = UniqueFd(open(dir.Path("b").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return fifo.Valid();
  }));
  ASSERT_EQ(write(fifo.Get(), "abc", 3), 3);
  fifo = UniqueFd();
  EXPECT_EQ(run.Wait(kPatience), 0);
  EXPECT_EQ(ReadFile(out_path), first_line + kAbcSha256 + "  b\n" + kAbcSha256 + "  c\n");
}

// This process's standard output sent to the file at `path` for the object's life.
class StandardOutputToFile {
 public:
  explicit StandardOutputToFile(const std::string& path)
      : saved_(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)) {
    (void)std::fflush(stdout);
    const UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    EXPECT_EQ(dup2(file.Get(), STDOUT_FILENO), STDOUT_FILENO);
  }
  StandardOutputToFile(const StandardOutputToFile&) = delete;
  StandardOutputToFile& operator=(const StandardOutputToFile&) = delete;
  ~StandardOutputToFile() { dup2(saved_.Get(), STDOUT_FILENO); }

 private:
  UniqueFd saved_;
};

// A line that fits is joined in room on the stack, a longer one on the heap. A long path
// makes a line of any length; those of the room's size and one byte either side go out
// whole, and AddressSanitizer sees a copy one byte past the room.
TEST(WriteOutput, LinesAtTheEdgeOfTheStackRoomGoOutWhole) {
  const TempDir dir;
  const std::string out_path = dir.Path("out");
  const std::string digest(64, 'd');
  for (const std::size_t size : {kStackLineSize - 1, kStackLineSize, kStackLineSize + 1}) {
    const std::string path(size - digest.size() - 3, 'p');
    Outcome outcome = Outcome::kOutputFailed;
    {
      const StandardOutputToFile redirect(out_path);
      outcome = WriteOutput({digest, "  ", path, "\n"});
    }
    std::string line = digest;
    line.append("  ").append(path).append("\n");
    EXPECT_EQ(outcome, Outcome::kSuccess) << size;
    EXPECT_EQ(ReadFile(out_path), line) << size;
  }
}

}  // namespace
}  // namespace polysum::test
