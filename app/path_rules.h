#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/startup.h"

namespace polysum {

/// The start-up facts of this process: argument zero, the working directory read now
/// and the name to report under. Read them once, first thing, and record them.
StartupFacts ReadStartupFacts(int argc, const char* const* argv);

/// The working directory: PWD when it names the same directory as ".", else the
/// system's answer (walking up through ".." when the path is too long for it).
std::optional<std::string> WorkingDirectory();

/// The absolute path of the running program worked out from argument zero, PATH and
/// the start-up directory, not cleaned; nothing when it cannot be worked out.
std::optional<std::string> ExecutablePath(const StartupFacts& facts, const char* path_variable);

/// `ExecutablePath` for this process: recorded facts and the PATH of the environment.
std::optional<std::string> ExecutablePath();

/// The last element of `path`: "." for the empty path, "/" for a path of slashes.
std::string FinalComponent(std::string_view path);

/// The lexically shortest path equivalent to `path`; "." when nothing is left.
std::string CleanPath(std::string_view path);

/// `path` made absolute against the working directory of this moment, and cleaned.
std::optional<std::string> AbsolutePath(std::string_view path);

}  // namespace polysum
