#pragma once

#include <string>

namespace polysum {

/// Whether the file at `path`, following symbolic links, is a regular file that can be
/// read and holds the running program's image (see HoldsOwnImage). The check guards
/// against mistakes, such as another build found where argument zero leads: a
/// byte-identical copy passes, being the same program, and a file that cannot be read
/// shows nothing and is refused.
bool IsRunningProgram(const std::string& path);

}  // namespace polysum
