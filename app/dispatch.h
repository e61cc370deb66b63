#pragma once

#include <string>

namespace polysum {

/// The name the program was invoked under: the final component of its executable
/// path without the last extension; empty when the path cannot be worked out.
std::string GetFileName();

/// Runs the whole program on the process's arguments and returns the exit status.
int Main(int argc, const char* const* argv);

}  // namespace polysum
