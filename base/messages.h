#pragma once

#include <initializer_list>
#include <string_view>

#include "base/outcome.h"

namespace polysum {

/// Writes the standard-output lines still held (see `QueueOutput`), then "NAME: subject:
/// <the system's text for error>" and a line feed to standard error, in one write. NAME
/// is the start-up program name. When the held lines cannot be written, the write error
/// is reported in place of the message.
void ReportError(std::string_view subject, int error);

/// Writes `line` to standard output in one write, after any lines still held. A closed
/// pipe ends the process by the broken-pipe signal; any other failure is reported as a
/// write error and gives `Outcome::kOutputFailed`.
Outcome WriteOutput(std::string_view line);

/// Holds the line that `pieces` make when joined for standard output, to be written with
/// others in one block; to a terminal it is written at once. Fails as `WriteOutput` does
/// when a write is due. Once output has failed, it stays failed: nothing more is written
/// or reported.
Outcome QueueOutput(std::initializer_list<std::string_view> pieces);

/// Writes the lines that `QueueOutput` holds, failing as `WriteOutput` does.
Outcome FlushOutput();

}  // namespace polysum
