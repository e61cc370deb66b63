#pragma once

namespace polysum {

/// Whether the file open as `fd`, read from where it stands in reads of `kReadSize` bytes, is the
/// image of the running program: the same ELF header and program headers as the ones
/// mapped in memory, and the same bytes in every loaded segment that may be read and is
/// never written.
/// A byte-identical copy of the program passes. False when the file cannot be read.
bool HoldsOwnImage(int fd);

}  // namespace polysum
