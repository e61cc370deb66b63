#pragma once

// The one call that differs by platform, in a file of its own for each, built as a
// library of its own (base/CMakeLists.txt): OpenBSD's pledge(2) there, nothing elsewhere.
// Everything around it (which promises, when, and what a refusal prints) is the same code
// in every build. No includes, so that the OpenBSD file compiles against that system's C
// headers alone.

namespace polysum {

/// Asks the system to allow, from now on, only the system calls that `promises` (OpenBSD
/// pledge(2) words separated by spaces) cover, leaving the promises for executed programs
/// as they are. Returns 0, or -1 with errno set when the system refuses; does nothing and
/// returns 0 where the system has no such call.
int SystemPledge(const char* promises);

}  // namespace polysum
