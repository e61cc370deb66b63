/*
 * Runs a case in the background. The constructor starts the child, Wait polls for its end, and
 * Kill, also called by the destructor, ends it. Both store the status in `status_`, after which
 * the pid is not used again, since the system may give it to another process.
 */
#include "tests/support/background_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <thread>

#include "base/io.h"

namespace polysum::test {

constexpr std::chrono::milliseconds kPollInterval{5};

BackgroundRun::BackgroundRun(const Case& c, std::string_view root, int out_fd, int err_fd) {
  const UniqueFd in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  pid_ = StartChild(Rooted(c, root), in.Get(), out_fd, err_fd);
  // Only a failed fork shows here; a failed exec ends the child with status 127, which Wait
  // returns.
  if (pid_ < 0) ADD_FAILURE() << c.name << ": cannot start " << c.binary;
}

BackgroundRun::~BackgroundRun() {
  Kill();
}

std::optional<int> BackgroundRun::Wait(std::chrono::milliseconds limit) {
  if (pid_ < 0 || status_) return status_;
  WaitUntil(limit, [this] {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = ShellStatus(status);
    return true;
  });
  return status_;
}

void BackgroundRun::Kill() {
  if (pid_ < 0 || status_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) status_ = ShellStatus(status);
}

bool WaitUntil(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Checked before the deadline, so even a limit of zero gets one check.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace polysum::test
