#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <fstream>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

// Empty unless the build under test is for another machine.
// NOLINTNEXTLINE(readability-redundant-string-init): not empty in every build
constexpr std::string_view kEmulator{
    POLYSUM_TEST_EMULATOR};  // NOLINT(readability-redundant-string-init)

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec; only async-signal-safe calls.
[[noreturn]] void ExecChild(const ProgramRun& run, const std::string& binary, int in_fd, int out_fd,
                            int err_fd, char* const* argv, char* const* envp) {
  if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  (void)signal(SIGPIPE, run.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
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

int OpenOutput(const ProgramRun& run, const std::string& capture) {
  if (run.stdout_to_closed_pipe) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    close(fds[0]);
    return fds[1];
  }
  const std::string& target = run.stdout_path.empty() ? capture : run.stdout_path;
  return open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

bool RunsUnderEmulator() {
  return !kEmulator.empty() && IsElf32(PolysumBinary());
}

const std::string& PolysumBinary() {
  static const std::string binary = POLYSUM_BINARY;
  return binary;
}

ProgramResult RunProgram(const ProgramRun& run) {
  const TempDir io;
  const std::string in_path = io.Write("stdin", run.input);
  const std::string out_path = io.Path("stdout");
  const std::string err_path = io.Path("stderr");
  const std::string& in_source = run.stdin_path.empty() ? in_path : run.stdin_path;
  const int in_fd = open(in_source.c_str(), O_RDONLY | O_CLOEXEC);
  const int out_fd = OpenOutput(run, out_path);
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ProgramResult result;
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) {
    ADD_FAILURE() << "cannot set up the child's standard streams";
    return result;
  }
  std::string binary = run.binary;
  std::vector<std::string> argv = run.argv;
  std::vector<std::string> env = run.env.value_or(std::vector<std::string>{"PATH=/usr/bin:/bin"});
  if (!kEmulator.empty() && !argv.empty() && IsElf32(binary)) WrapInEmulator(binary, argv, env);
  if (!run.wrapper.empty()) {
    // The wrapper runs the program by the path it is given in place of argument zero.
    argv.front() = binary;
    argv.insert(argv.begin(), run.wrapper.begin(), run.wrapper.end());
    binary = run.wrapper.front();
  }
  const std::vector<char*> argv_pointers = PointersTo(argv);
  const std::vector<char*> env_pointers = PointersTo(env);

  const pid_t pid = fork();
  if (pid == 0) {
    ExecChild(run, binary, in_fd, out_fd, err_fd, argv_pointers.data(), env_pointers.data());
  }
  close(in_fd);
  close(out_fd);
  close(err_fd);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "cannot run " << run.binary;
    return result;
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (run.stdout_path.empty() && !run.stdout_to_closed_pipe) result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

ProgramResult RunPolysum(std::vector<std::string> argv, std::string input) {
  ProgramRun run;
  run.argv = std::move(argv);
  run.input = std::move(input);
  return RunProgram(run);
}

}  // namespace polysum::test
