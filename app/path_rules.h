#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace polysum {

/// What the process knew when it started: argument zero and the working directory
/// read before anything else ran.
struct StartupFacts {
  std::optional<std::string> argument_zero;
  std::optional<std::string> startup_directory;
};

/// Records argument zero and reads the start-up directory. Call once, first thing.
void RecordStartup(int argc, const char* const* argv);

/// The facts recorded by `RecordStartup`.
const StartupFacts& Startup();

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
