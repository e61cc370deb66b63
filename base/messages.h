#pragma once

#include <string_view>

#include "base/outcome.h"

namespace polysum {

/// Writes "NAME: subject: <the system's text for error>" and a line feed to standard
/// error, in one write. NAME is the start-up program name.
void ReportError(std::string_view subject, int error);

/// Writes `line` to standard output in one write. A closed pipe ends the process by the
/// broken-pipe signal; any other failure is reported as a write error and gives
/// `Outcome::kOutputFailed`.
Outcome WriteOutput(std::string_view line);

}  // namespace polysum
