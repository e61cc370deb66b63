#include "base/messages.h"

#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "base/io.h"
#include "base/output_block.h"
#include "base/startup.h"

namespace polysum {
namespace {

// Standard output's block, made when the first line is held (so that a mode that holds
// none does not ask whether the output is a terminal), and whether a write to standard
// output has failed already.
struct StandardOutput {
  std::optional<OutputBlock> block;
  bool failed = false;
};

StandardOutput& Output() {
  static StandardOutput output;
  return output;
}

// The outcome of a write to standard output that returned `error`; reports a failure
// the first time only.
Outcome Checked(int error) {
  StandardOutput& output = Output();
  if (output.failed) return Outcome::kOutputFailed;
  if (error == 0) return Outcome::kSuccess;
  output.failed = true;
  ReportError("write error", error);
  return Outcome::kOutputFailed;
}

}  // namespace

void ReportError(std::string_view subject, int error) {
  if (!Output().failed && FlushOutput() != Outcome::kSuccess) return;
  std::string message = Startup().program_name;
  message.append(": ").append(subject).append(": ").append(std::strerror(error)).append("\n");
  WriteAll(STDERR_FILENO, message);
}

Outcome WriteOutput(std::string_view line) {
  if (Output().failed || FlushOutput() != Outcome::kSuccess) return Outcome::kOutputFailed;
  return Checked(WriteAll(STDOUT_FILENO, line));
}

Outcome QueueOutput(std::initializer_list<std::string_view> pieces) {
  StandardOutput& output = Output();
  if (output.failed) return Outcome::kOutputFailed;
  if (!output.block) output.block.emplace(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);
  return Checked(output.block->Add(pieces));
}

Outcome FlushOutput() {
  StandardOutput& output = Output();
  if (output.failed) return Outcome::kOutputFailed;
  return output.block ? Checked(output.block->Flush()) : Outcome::kSuccess;
}

}  // namespace polysum
