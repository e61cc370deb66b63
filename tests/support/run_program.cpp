#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>

#include "base/io.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

// Empty unless the build under test is for another machine.
// NOLINTNEXTLINE(readability-redundant-string-init): not empty in every build
constexpr std::string_view kEmulator{
    POLYSUM_TEST_EMULATOR};  // NOLINT(readability-redundant-string-init)

constexpr std::string_view kRoot = "{root}";

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec; only async-signal-safe calls.
[[noreturn]] void ExecChild(const Case& c, const std::string& binary, int in_fd, int out_fd,
                            int err_fd, char* const* argv, char* const* envp) {
  if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0) _exit(126);
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  (void)signal(SIGPIPE, c.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
  if (c.block_broken_pipe) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
  }
  execve(binary.c_str(), argv, envp);
  _exit(127);
}

// Whether `path` is a 32-bit ELF file, which the host may be unable to run itself.
bool IsElf32(const std::string& path) {
  std::array<char, 5> header{};
  std::ifstream file(path, std::ios::binary);
  file.read(header.data(), header.size());
  return file &&
         std::string_view(header.data(), 4) ==
             "\x7f"
             "ELF" &&
         header[4] == 1;
}

// Rewrites a run of a 32-bit program as a run of the emulator. Argument zero is passed
// with -0, and LD_PRELOAD with -E so that it reaches the program, not the emulator.
void WrapInEmulator(std::string& binary, std::vector<std::string>& argv,
                    std::vector<std::string>& env) {
  std::vector<std::string> wrapped = {std::string(kEmulator), "-0", argv.front()};
  std::erase_if(env, [&](const std::string& entry) {
    if (!entry.starts_with("LD_PRELOAD=")) return false;
    wrapped.insert(wrapped.end(), {"-E", entry});
    return true;
  });
  wrapped.push_back(binary);
  wrapped.insert(wrapped.end(), argv.begin() + 1, argv.end());
  binary = std::string(kEmulator);
  argv = std::move(wrapped);
}

// Takes a preload out of `env` and hands it to the program alone, through env(1) at the
// end of the wrapper: the wrapper's own programs may be of another word size than the
// program under test, and their loader would refuse the preload aloud.
void PreloadPastWrapper(std::string& binary, std::vector<std::string>& argv,
                        std::vector<std::string>& env) {
  std::vector<std::string> hop = {"/usr/bin/env"};
  std::erase_if(env, [&](const std::string& entry) {
    if (!entry.starts_with("LD_PRELOAD=")) return false;
    hop.push_back(entry);
    return true;
  });
  if (hop.size() == 1) return;
  argv.insert(argv.begin() + 1, binary);
  argv.insert(argv.begin() + 1, hop.begin() + 1, hop.end());
  binary = hop.front();
}

// The child's standard output, and what the test holds of it while the child runs.
struct Output {
  UniqueFd fd;
  UniqueFd reader;    // a pipe's reading end, read once
  UniqueFd terminal;  // the controlling side of a pseudo-terminal
};

Output OpenTerminal() {
  Output output;
  output.terminal = UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!output.terminal.Valid() || grantpt(output.terminal.Get()) != 0 ||
      unlockpt(output.terminal.Get()) != 0) {
    return {};
  }
  const char* name = ptsname(output.terminal.Get());
  if (name != nullptr) output.fd = UniqueFd(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
  return output;
}

Output OpenOutput(const Case& c, const std::string& capture, int err_fd) {
  switch (c.stdout_to) {
    case Stdout::kCaptured:
      return {
          UniqueFd(open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)), {}, {}};
    case Stdout::kMerged:
      return {UniqueFd(fcntl(err_fd, F_DUPFD_CLOEXEC, 0)), {}, {}};
    case Stdout::kFull:
      return {UniqueFd(open("/dev/full", O_WRONLY | O_CLOEXEC)), {}, {}};
    case Stdout::kTerminal:
      return OpenTerminal();
    case Stdout::kClosedPipe:
    case Stdout::kPipeClosedAfterFirstRead: {
      std::array<int, 2> ends{};
      if (pipe2(ends.data(), O_CLOEXEC) != 0) return {};
      UniqueFd reader(ends[0]);
      if (c.stdout_to == Stdout::kClosedPipe) reader = UniqueFd();
      return {UniqueFd(ends[1]), std::move(reader), {}};
    }
  }
  return {};
}

// What one read of `reader` brings; the reader is closed afterwards.
std::string ReadOnceAndClose(UniqueFd reader) {
  std::string bytes(std::size_t{1} << 20, '\0');
  const std::ptrdiff_t got = ReadSome(reader.Get(), bytes);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// Standard input for the child: the file `in_path`, or, when the case gives its input in
// pieces, the reading end of a pipe whose writing end is put in `feeder`.
UniqueFd OpenInput(const Case& c, const std::string& in_path, UniqueFd& feeder) {
  if (c.input_pieces.empty()) return UniqueFd(open(in_path.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return {};
  UniqueFd reader(ends[0]);
  feeder = UniqueFd(ends[1]);
  // Not blocking, so that a child that stops reading cannot hang the test.
  if (fcntl(feeder.Get(), F_SETFL, O_NONBLOCK) != 0) return {};
  return reader;
}

constexpr int kFeedTimeoutMilliseconds = 10000;

// Whether the reader of the pipe `feeder` takes all that is in it in time.
bool WaitUntilRead(int feeder) {
  for (int waited = 0; waited < kFeedTimeoutMilliseconds; ++waited) {
    int unread = 0;
    if (ioctl(feeder, FIONREAD, &unread) != 0) return false;
    if (unread == 0) return true;
    usleep(1000);
  }
  return false;
}

// Whether all of `piece` goes into the pipe `feeder` in time.
bool WritePiece(int feeder, std::string_view piece) {
  while (!piece.empty()) {
    pollfd ready{.fd = feeder, .events = POLLOUT, .revents = 0};
    if (poll(&ready, 1, kFeedTimeoutMilliseconds) != 1) return false;
    const ssize_t written = write(feeder, piece.data(), piece.size());
    if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (written > 0) piece.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes the case's input pieces to the pipe `feeder`, each once the one before is read,
// then closes it. The caller holds the pipe's reading end meanwhile, so that a child
// gone early cannot end the test by a broken pipe.
void FeedPieces(const Case& c, UniqueFd feeder) {
  for (const std::string& piece : c.input_pieces) {
    if (!WaitUntilRead(feeder.Get()) || !WritePiece(feeder.Get(), piece)) {
      ADD_FAILURE() << c.name << ": the program does not read its standard input";
      return;
    }
  }
}

void Substitute(std::string& text, std::string_view root) {
  for (std::size_t at = text.find(kRoot); at != std::string::npos;
       at = text.find(kRoot, at + root.size())) {
    text.replace(at, kRoot.size(), root);
  }
}

}  // namespace

bool RunsUnderEmulator() {
  return !kEmulator.empty() && IsElf32(PolysumBinary());
}

const std::string& PolysumBinary() {
  static const std::string binary = [] {
    const char* given = std::getenv("POLYSUM_TEST_PROGRAM");
    return std::string(given != nullptr && given[0] != '\0' ? given : POLYSUM_BINARY);
  }();
  return binary;
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

Case Rooted(Case c, std::string_view root) {
  if (root.empty() && c.cwd == kRoot) c.cwd.clear();
  std::vector<std::string*> texts = {&c.cwd, &c.stdin_path, &c.binary, &c.out, &c.err};
  for (auto* list : {&c.argv, &c.env, &c.wrapper}) {
    for (std::string& text : *list) texts.push_back(&text);
  }
  for (std::string* text : texts) {
    if (root.empty() && text->find(kRoot) != std::string::npos) {
      ADD_FAILURE() << c.name << ": \"" << *text << "\" needs a root, and the case has none";
    }
    Substitute(*text, root);
  }
  return c;
}

pid_t StartChild(const Case& c, int in_fd, int out_fd, int err_fd) {
  std::string binary = c.binary;
  std::vector<std::string> argv = c.argv;
  std::vector<std::string> env = c.env;
  if (!kEmulator.empty() && !argv.empty() && IsElf32(binary)) WrapInEmulator(binary, argv, env);
  if (!c.wrapper.empty() && !argv.empty()) {
    PreloadPastWrapper(binary, argv, env);
    // The wrapper runs the program by the path it is given in place of argument zero.
    argv.front() = binary;
    argv.insert(argv.begin(), c.wrapper.begin(), c.wrapper.end());
    binary = c.wrapper.front();
  }
  const std::vector<char*> argv_pointers = PointersTo(argv);
  const std::vector<char*> env_pointers = PointersTo(env);
  const pid_t pid = fork();
  if (pid == 0) {
    ExecChild(c, binary, in_fd, out_fd, err_fd, argv_pointers.data(), env_pointers.data());
  }
  return pid;
}

int ShellStatus(int wait_status) {
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

RunResult RunCase(const Case& unrooted, std::string_view root) {
  const Case c = Rooted(unrooted, root);
  const TempDir io;
  const std::string out_path = io.Path("stdout");
  const std::string err_path = io.Path("stderr");
  const std::string in_path = c.stdin_path.empty() ? io.Write("stdin", c.input) : c.stdin_path;
  UniqueFd feeder;
  const UniqueFd in = OpenInput(c, in_path, feeder);
  const UniqueFd err(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  Output output = OpenOutput(c, out_path, err.Get());
  const UniqueFd& out = output.fd;
  RunResult result;
  if (!in.Valid() || !out.Valid() || !err.Valid()) {
    ADD_FAILURE() << c.name << ": cannot set up the child's standard streams";
    return result;
  }
  const pid_t pid = StartChild(c, in.Get(), out.Get(), err.Get());
  if (pid > 0 && feeder.Valid()) FeedPieces(c, std::move(feeder));
  if (output.reader.Valid()) {
    output.fd = UniqueFd();  // so that the pipe ends when the child's end does
    result.out = ReadOnceAndClose(std::move(output.reader));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << c.name << ": cannot run " << c.binary;
    return result;
  }
  result.status = ShellStatus(status);
  result.err = ReadFile(err_path);
  if (c.stdout_to == Stdout::kCaptured) result.out = ReadFile(out_path);
  if (c.stdout_to == Stdout::kMerged) result.out = std::exchange(result.err, {});
  return result;
}

void ExpectResult(const RunResult& result, const Case& unrooted, std::string_view root) {
  SCOPED_TRACE(unrooted.name);
  const Case c = Rooted(unrooted, root);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, c.status);
}

void ExpectCase(const Case& c, std::string_view root) {
  ExpectResult(RunCase(c, root), c, root);
}

}  // namespace polysum::test
