#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/temp_dir.h"

namespace polysum::testing {
namespace {

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec; only async-signal-safe calls.
[[noreturn]] void ExecChild(const ProgramRun& run, int in_fd, int out_fd, int err_fd,
                            char* const* argv, char* const* envp) {
  if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  signal(SIGPIPE, run.ignore_broken_pipe ? SIG_IGN : SIG_DFL);
  execve(run.binary.c_str(), argv, envp);
  _exit(127);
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
  std::vector<std::string> argv = run.argv;
  std::vector<std::string> env = run.env.value_or(std::vector<std::string>{"PATH=/usr/bin:/bin"});
  const std::vector<char*> argv_pointers = PointersTo(argv);
  const std::vector<char*> env_pointers = PointersTo(env);

  const pid_t pid = fork();
  if (pid == 0) ExecChild(run, in_fd, out_fd, err_fd, argv_pointers.data(), env_pointers.data());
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

}  // namespace polysum::testing
