#include "install/running_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/io.h"
#include "install/program_image.h"

namespace polysum {

bool IsRunningProgram(const std::string& path) {
  // Not blocking: a named pipe put at the path since it was checked opens at once, with
  // no writer, and is refused.
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  return file.Valid() && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) &&
         HoldsOwnImage(file.Get());
}

}  // namespace polysum
