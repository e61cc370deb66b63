/*
 * Writes output and error lines and ranks how a run ended, for the exit status. A failed output
 * write is itself reported on standard error.
 */
#include "app/report.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/io.h"
#include "app/path_rules.h"

namespace polysum {

Outcome Worse(Outcome a, Outcome b) { return std::max(a, b); }

int ExitStatus(Outcome outcome) { return outcome == Outcome::kSuccess ? 0 : 1; }

std::string ProgramName() {
  const std::optional<std::string>& argument_zero = Startup().argument_zero;
  // An empty argument zero is caught here, as FinalComponent would make it ".".
  if (!argument_zero || argument_zero->empty()) return "polysum";
  return FinalComponent(*argument_zero);
}

void ReportError(std::string_view subject, int error) {
  std::string message = ProgramName();
  message.append(": ").append(subject).append(": ").append(std::strerror(error)).append("\n");
  WriteAll(STDERR_FILENO, message);
}

Outcome WriteOutput(std::string_view line) {
  const int error = WriteAll(STDOUT_FILENO, line);
  if (error == 0) return Outcome::kSuccess;
  ReportError("write error", error);
  return Outcome::kOutputFailed;
}

}  // namespace polysum
