#pragma once

#include <string>
#include <string_view>

namespace polysum {

/// How a mode ended, from best to worst (`Worse` relies on this order).
enum class Outcome {
  kSuccess,       ///< Everything it read was digested and everything it printed was written.
  kInputFailed,   ///< A read failed and was reported; the mode went on with what was left.
  kOutputFailed,  ///< Output was lost and reported; the mode stopped there.
};

/// The worse of two outcomes.
Outcome Worse(Outcome a, Outcome b);

/// The exit status for a run that ended with `outcome`: 0 on success, 1 otherwise.
int ExitStatus(Outcome outcome);

/// The name the program reports under: the final component of argument zero, or
/// "polysum" when there is none.
std::string ProgramName();

/// Writes "NAME: subject: <the system's text for error>" and a line feed to standard
/// error, in one write.
void ReportError(std::string_view subject, int error);

/// Writes `line` to standard output in one write. A closed pipe ends the process by the
/// broken-pipe signal; any other failure is reported as a write error and gives
/// `Outcome::kOutputFailed`.
Outcome WriteOutput(std::string_view line);

}  // namespace polysum
