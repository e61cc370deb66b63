#pragma once

#include <string>

namespace polysum::test {

/// Whether `a` and `b` name one file (same device and inode). Symbolic links are not
/// followed, so a symbolic link is never the same file as what it leads to.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace polysum::test
