#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace polysum::test {

/// The polysum executable under test: the one that the environment variable
/// POLYSUM_TEST_PROGRAM names, such as an installed /usr/bin/polysum, or else the one
/// this build made.
const std::string& PolysumBinary();

/// Whether programs of the build under test run through an emulator (a 32-bit build on
/// a host that cannot run it natively). Such runs cannot pass an empty argument vector.
bool RunsUnderEmulator();

/// The environment of a run with the fault-injecting shim (tests/fault) preloaded and
/// `setting`, one of its POLYSUM_FAULT_ variables, set. Built with the Linux-only tests
/// alone (see tests/CMakeLists.txt).
std::vector<std::string> FaultShimEnvironment(const std::string& setting);

/// The same for a run as another user, who may not reach the build tree (a checkout in
/// a folder of mode 0700): the shim is copied into `directory`, which that user can
/// reach, and preloaded from there.
std::vector<std::string> FaultShimEnvironment(const std::string& setting,
                                              const std::string& directory);

/// Where a run's standard output goes.
enum class Stdout {
  kCaptured,                  ///< A file, read back as the run's output.
  kFull,                      ///< /dev/full, where every write fails for want of space.
  kClosedPipe,                ///< A pipe whose reading end is already closed.
  kMerged,                    ///< The file standard error goes to, read back as the run's output.
  kPipeClosedAfterFirstRead,  ///< A pipe read once, into the run's output, then closed.
  kTerminal,                  ///< A pseudo-terminal, not read: keep the output short.
};

/// One end-to-end case: how a program is started, and what it must leave behind. In
/// every text but `input`, "{root}" stands for the directory the case runs in.
struct Case {
  /// Names the case in test names and failure messages.
  std::string name{};
  /// The whole argument vector, argument zero first; may be empty.
  std::vector<std::string> argv{};
  /// The environment, "NAME=value" each.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  /// Working directory of the child: the case's root, or the test's own without one.
  std::string cwd = "{root}";
  /// Bytes on standard input.
  std::string input{};
  /// Bytes on standard input through a pipe instead, piece by piece: each piece is written
  /// once the program has read all before it, so that no read brings bytes of two pieces.
  std::vector<std::string> input_pieces{};
  /// A file to open as standard input instead of `input`, e.g. a directory.
  std::string stdin_path{};
  /// Where standard output goes.
  Stdout stdout_to = Stdout::kCaptured;
  /// Start the child with the broken-pipe signal ignored.
  bool ignore_broken_pipe = false;
  /// Start the child with the broken-pipe signal blocked.
  bool block_broken_pipe = false;
  /// The file executed; the built polysum by default.
  std::string binary = PolysumBinary();
  /// A command that runs the program in turn, e.g. one that drops privileges: its first
  /// element is executed, with `binary` and the arguments after argument zero following.
  /// A preload in `env` passes it by: env(1) at its end hands it to `binary` alone.
  std::vector<std::string> wrapper{};

  /// Expected standard output (empty when it is not captured) and standard error.
  std::string out{};
  std::string err{};
  /// Expected exit status; a run ended by a signal has 128 + the signal, as in a shell.
  int status = 0;
};

/// Prints only the case's name, which says more in a failure message than its bytes.
void PrintTo(const Case& c, std::ostream* out);

/// `c` with every "{root}" replaced by `root`. Without a root, a working directory of
/// "{root}" becomes the test's own, and "{root}" anywhere else fails the test.
Case Rooted(Case c, std::string_view root);

/// What a run left behind.
struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  ///< The exit status, or 128 + the signal that ended the child.
};

/// Starts the run of `c`, already rooted, with the given standard streams, through the
/// emulator and the wrapper as `RunCase` does; returns the child's process id, or -1.
pid_t StartChild(const Case& c, int in_fd, int out_fd, int err_fd);

/// A status from `waitpid` as a shell shows it: the exit status, or 128 + the signal.
int ShellStatus(int wait_status);

/// Runs `c` in `root` (see `Rooted`) to completion. Standard output and error are
/// captured through files, so output of any size cannot block the child.
RunResult RunCase(const Case& c, std::string_view root = {});

/// Checks a run's standard output, standard error and status against those `c` expects
/// in `root`.
void ExpectResult(const RunResult& result, const Case& c, std::string_view root = {});

/// Runs `c` in `root` and checks its standard output, standard error and status.
void ExpectCase(const Case& c, std::string_view root = {});

}  // namespace polysum::test
