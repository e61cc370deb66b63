#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "tests/support/run_program.h"

namespace polysum::test {

/// A run of a case that goes on while the test watches it: started with standard input
/// from /dev/null and standard output and error to the descriptors given. Killed and
/// reaped if it still runs when the object goes, so that no test leaves one behind.
class BackgroundRun {
 public:
  /// Starts `c` in `root` (see `Rooted`); fails the test when it cannot be started.
  BackgroundRun(const Case& c, std::string_view root, int out_fd, int err_fd);
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  ~BackgroundRun();

  /// Waits up to `limit` for the run to end: its status as `RunResult` has it, or
  /// nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);

  /// Ends the run by SIGKILL, if it still runs, and reaps it.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

/// Checks `condition` every few milliseconds until it holds or `limit` passes; whether it
/// held. The limit only bounds a test that fails; one that passes goes on at once.
bool WaitUntil(std::chrono::milliseconds limit, const std::function<bool()>& condition);

}  // namespace polysum::test
