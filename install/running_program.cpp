#include "install/running_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/io.h"
#include "install/program_image.h"

namespace polysum {
namespace {

// The status of the file this process runs, where the system names it. Opened rather
// than only queried: an emulator that runs the program answers for the program when the
// name is opened, and for itself when it is queried. A program that may be executed but
// not read falls back to the query.
std::optional<struct stat> RunningProgramStatus() {
  constexpr const char* kRunningProgram = "/proc/self/exe";
  struct stat status {};
  const UniqueFd program(open(kRunningProgram, O_RDONLY | O_CLOEXEC));
  if (program.Valid() && fstat(program.Get(), &status) == 0) return status;
  if (stat(kRunningProgram, &status) == 0) return status;
  return std::nullopt;
}

}  // namespace

std::optional<RunningProgram> OpenRunningProgram(const std::string& path) {
  const std::optional<struct stat> running = RunningProgramStatus();
  // Not blocking: a FIFO put at the path in the meantime opens at once, and is refused.
  UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (file.Valid()) {
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  } else if (!running || stat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  // Without the system's word, the bytes must show that this is the program.
  if (running ? !SameFile(status, *running) : !HoldsOwnImage(file.Get())) return std::nullopt;
  return RunningProgram{std::move(file), status};
}

bool IsRunningProgram(const std::string& path, const RunningProgram& program) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && SameFile(status, program.status);
}

}  // namespace polysum
