#include "install/running_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/io.h"
#include "install/program_image.h"

namespace polysum {

std::optional<RunningProgram> OpenRunningProgram(const std::string& path) {
  // Not blocking: a FIFO put at the path in the meantime opens at once, and is refused.
  UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file.Valid() || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !HoldsOwnImage(file.Get())) {
    return std::nullopt;
  }
  return RunningProgram{std::move(file), status};
}

bool IsRunningProgram(const std::string& path, const RunningProgram& program) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && SameFile(status, program.status);
}

}  // namespace polysum
