#pragma once

#include <array>
#include <string>
#include <string_view>

namespace polysum::test {

/// The nine tool names in the order the installer creates them, written out here
/// rather than read from the program's table so that a change of order shows.
inline constexpr std::array<std::string_view, 9> kToolNames{
    "md5sum",     "sha1sum",    "sha256sum",  "sha384sum",  "sha512sum",
    "sha3sum224", "sha3sum256", "sha3sum384", "sha3sum512",
};

/// Whether `a` and `b` name one file (same device and inode). Symbolic links are not
/// followed, so a symbolic link is never the same file as what it leads to.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace polysum::test
