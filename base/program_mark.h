#pragma once

#include <string_view>

namespace polysum {

/// Bytes that every build of this version of the program holds, and that no other
/// program is likely to: where the system cannot name the running program, a file that
/// carries them is taken for this program. Fixed in the source, so that rebuilds of one
/// version stay byte-identical.
extern const std::string_view kProgramMark;

/// Whether the file at `path` (following symbolic links) holds `kProgramMark`, read in
/// 8192-byte reads. False when it cannot be opened or read.
bool CarriesProgramMark(const char* path);

}  // namespace polysum
