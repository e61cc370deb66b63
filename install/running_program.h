#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/io.h"

namespace polysum {

/// The running program's file, found at a path and checked, held for linking: a name
/// linked to it afterwards can be told from one linked to a file put in its place.
struct RunningProgram {
  /// The file held open, so that its inode is not handed to another file.
  UniqueFd file;
  /// Its status when checked: the device and serial number that names linked to it share.
  struct stat status {};
};

/// The file at `path`, following symbolic links, when it is a regular file that can be
/// read and holds the running program's image (see HoldsOwnImage). The check guards
/// against mistakes, such as another build found where argument zero leads: a
/// byte-identical copy passes, being the same program, and a file that cannot be read
/// shows nothing and is refused. Nothing for any other file.
std::optional<RunningProgram> OpenRunningProgram(const std::string& path);

/// Whether the entry at `path`, not following a final symbolic link, is `program`.
bool IsRunningProgram(const std::string& path, const RunningProgram& program);

}  // namespace polysum
