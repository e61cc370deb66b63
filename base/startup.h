#pragma once

#include <optional>
#include <string>

namespace polysum {

/// What the process knew when it started, recorded once before anything else ran.
struct StartupFacts {
  /// Argument zero as given; nothing for an empty argument vector.
  std::optional<std::string> argument_zero;
  /// The working directory read at start, or nothing when it could not be read.
  std::optional<std::string> startup_directory;
  /// The name messages are reported under: the final component of argument zero, or
  /// "polysum" when there is none.
  std::string program_name = "polysum";
};

/// Records the start-up facts. Call once, first thing.
void RecordStartup(StartupFacts facts);

/// The facts recorded by `RecordStartup`; the defaults before it is called.
const StartupFacts& Startup();

}  // namespace polysum
