#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/io.h"

namespace polysum {

/// The running program's file, found at a path and checked, held for linking: a name
/// linked to it afterwards can be told from one linked to a file put in its place.
struct RunningProgram {
  /// The file held open, so that its inode is not handed to another file; not valid for
  /// a program that may be executed but not read, which the running process holds.
  UniqueFd file;
  /// Its status when checked: the device and serial number that names linked to it share.
  struct stat status {};
};

/// The file at `path`, following symbolic links, when it is the file this process runs.
/// A file that can be read must hold the program's image; where the kernel names the
/// running program (see NameRunningProgram), it must also be that very file, so a
/// byte-identical copy is refused there. A file that cannot be read passes only on the
/// kernel's word. Nothing for any other file.
std::optional<RunningProgram> OpenRunningProgram(const std::string& path);

/// Whether the entry at `path`, not following a final symbolic link, is `program`.
bool IsRunningProgram(const std::string& path, const RunningProgram& program);

}  // namespace polysum
