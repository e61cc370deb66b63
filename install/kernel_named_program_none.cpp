// Systems without Linux's /proc (OpenBSD among them) give no word on the running
// program's file: the installer goes by the program's bytes alone there.
#include "install/kernel_named_program.h"

namespace polysum {

std::optional<KernelNamedProgram> NameRunningProgram() {
  return std::nullopt;
}

}  // namespace polysum
