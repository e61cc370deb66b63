#pragma once

#include <sys/stat.h>

#include <optional>

#include "base/io.h"

namespace polysum {

/// The file the kernel names as the one this process runs.
struct KernelNamedProgram {
  /// The file opened for reading; not valid when it may be executed but not read.
  UniqueFd file;
  /// Its status, following the kernel's link to it.
  struct stat status {};
};

/// The running program as the kernel names it, where that word can be trusted: on Linux,
/// through the procfs mounted at /proc with nothing mounted on the way to its link.
/// Nothing where the system gives no such word, or where /proc is not the kernel's.
std::optional<KernelNamedProgram> NameRunningProgram();

}  // namespace polysum
