#include "install/running_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/io.h"
#include "install/kernel_named_program.h"
#include "install/program_image.h"

namespace polysum {
namespace {

// Whether the kernel's word is on this program. The file it names is another one's when
// that file can be read and is not this program's image: an emulator running the program
// (qemu-user), or the dynamic loader started by name with the program after it.
bool SpeaksForThisProgram(const KernelNamedProgram& named) {
  return !named.file.Valid() || HoldsOwnImage(named.file.Get());
}

}  // namespace

std::optional<RunningProgram> OpenRunningProgram(const std::string& path) {
  // Not blocking: a FIFO put at the path in the meantime opens at once, and is refused.
  UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  const bool found =
      file.Valid() ? fstat(file.Get(), &status) == 0 : stat(path.c_str(), &status) == 0;
  if (!found || !S_ISREG(status.st_mode)) return std::nullopt;
  // Whatever the kernel says, bytes that can be read must be the program's.
  if (file.Valid() && !HoldsOwnImage(file.Get())) return std::nullopt;
  const std::optional<KernelNamedProgram> named = NameRunningProgram();
  if (named && SameFile(status, named->status)) return RunningProgram{std::move(file), status};
  // The kernel names another file, or says nothing: a file that cannot be read shows
  // nothing either.
  if ((named && SpeaksForThisProgram(*named)) || !file.Valid()) return std::nullopt;
  return RunningProgram{std::move(file), status};
}

bool IsRunningProgram(const std::string& path, const RunningProgram& program) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && SameFile(status, program.status);
}

}  // namespace polysum
