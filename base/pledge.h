#pragma once

namespace polysum {

/// Restricts the process from now on to the system calls that `promises` covers: OpenBSD
/// pledge(2) words separated by spaces, such as "stdio rpath". Later calls may only
/// narrow the set. Off OpenBSD nothing is restricted. Throws `std::runtime_error` naming
/// the promises and the system's reason when the system refuses.
void Pledge(const char* promises);

}  // namespace polysum
