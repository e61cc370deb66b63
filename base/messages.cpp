#include "base/messages.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "base/io.h"
#include "base/startup.h"

namespace polysum {

void ReportError(std::string_view subject, int error) {
  std::string message = Startup().program_name;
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
