#pragma once

#include <optional>
#include <string>
#include <vector>

namespace polysum::test {

/// The polysum executable under test.
const std::string& PolysumBinary();

/// Whether programs of the build under test run through an emulator (a 32-bit build on
/// a host that cannot run it natively). Such runs cannot pass an empty argument vector.
bool RunsUnderEmulator();

/// One run of a program in a child process.
struct ProgramRun {
  /// The file executed; the built polysum by default.
  std::string binary = PolysumBinary();
  /// The whole argument vector, argument zero first; may be empty.
  std::vector<std::string> argv;
  /// The environment, "NAME=value" each; PATH=/usr/bin:/bin alone when not given.
  std::optional<std::vector<std::string>> env;
  /// Working directory of the child; the parent's when empty.
  std::string cwd;
  /// Bytes on standard input.
  std::string input;
  /// A file to open as standard input instead of `input` (e.g. a directory).
  std::string stdin_path;
  /// A file to open as standard output instead of capturing it (e.g. /dev/full).
  std::string stdout_path;
  /// A command that runs the program in turn, e.g. one that drops privileges; its first
  /// element is the path executed, and the program's path and arguments follow it.
  std::vector<std::string> wrapper;
  /// Start the child with the broken-pipe signal ignored.
  bool ignore_broken_pipe = false;
  /// Start the child with standard output a pipe whose reading end is already closed.
  bool stdout_to_closed_pipe = false;
};

/// What the run left behind.
struct ProgramResult {
  std::string out;
  std::string err;
  int exit_code = -1;  ///< The exit status, or -1 when a signal ended the child.
  int signal = 0;      ///< The signal that ended the child, or 0.
};

/// Runs `run` to completion. Standard output and error are captured through files, so
/// output of any size cannot block the child.
ProgramResult RunProgram(const ProgramRun& run);

/// A program run invoked as `argv` with the given input, everything else default.
ProgramResult RunPolysum(std::vector<std::string> argv, std::string input = {});

}  // namespace polysum::test
