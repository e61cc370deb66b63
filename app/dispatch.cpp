#include "app/dispatch.h"

#include <unistd.h>

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/path_rules.h"
#include "app/promises.h"
#include "app/stdin_digest.h"
#include "base/io.h"
#include "base/messages.h"
#include "base/outcome.h"
#include "digest/digest.h"
#include "digest/file_hash.h"
#include "digest/file_list.h"
#include "install/author_information.h"
#include "install/install_shortcut.h"

namespace polysum {
namespace {

// The tool named by the invoked name or, failing that, by the first operand, which is
// then consumed: its row of the table. Nothing when neither names a tool.
const Tool* ResolveTool(std::span<const std::string>& operands) {
  int index = InArray(HashNames, GetFileName());
  if (index < 0) {
    if (operands.empty()) return nullptr;
    index = InArray(HashNames, operands.front());
    if (index < 0) return nullptr;
    operands = operands.subspan(1);
  }
  return &HashNames[static_cast<std::size_t>(index)];
}

// Every listed file is digested; lost output ends the run at once, before another file
// is opened (a named pipe would wait for a writer).
Outcome DigestFiles(const Tool& tool, std::span<const std::string> operands) {
  const PathList paths = GetFileList(operands);
  Outcome outcome = Outcome::kSuccess;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    outcome = Worse(outcome, FileHash(tool, paths.c_str(i)));
    if (outcome == Outcome::kOutputFailed) return outcome;
  }
  return outcome;
}

// The banner wins over the installer, and the installer over the digests. Each mode
// gives up what it does not need once it is known; the tool is resolved first, since a
// bare invoked name is looked up on PATH.
Outcome RunMode(const Options& options) {
  if (options.author) {
    PledgeFrom(RunStage::kMessagesOnly);
    return AuthorInformation();
  }
  if (!options.install.empty()) {
    PledgeFrom(RunStage::kInstall);
    return InstallShortcut(options.install);
  }
  std::span<const std::string> operands = options.operands;
  const Tool* const tool = ResolveTool(operands);
  if (tool == nullptr) return Outcome::kSuccess;
  if (operands.empty()) {
    Digest digest(*tool);
    PledgeFrom(RunStage::kStandardInput);
    return DigestStandardInput(std::move(digest));
  }
  PledgeFrom(RunStage::kFileDigests);
  return DigestFiles(*tool, operands);
}

}  // namespace

std::string GetFileName() {
  std::string name = FinalComponent(ExecutablePath().value_or(""));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

int Main(int argc, const char* const* argv) {
  // The start-up facts first, so that a refusal is reported under the program's name;
  // they need no more than the first promises.
  RecordStartup(ReadStartupFacts(argc, argv));
  PledgeFrom(RunStage::kStart);
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const std::string_view argument_zero = argc > 0 ? argv[0] : "";

  const ParseResult parsed = ParseOptions(arguments);
  if (!std::holds_alternative<Options>(parsed)) PledgeFrom(RunStage::kMessagesOnly);
  if (std::holds_alternative<HelpRequest>(parsed)) {
    // The usage text is this run's output: losing it is a failure, as for any output.
    return WriteAll(STDERR_FILENO, UsageText(argument_zero)) == 0 ? 0 : 1;
  }
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    WriteAll(STDERR_FILENO, error->message + "\n");
    WriteAll(STDERR_FILENO, UsageText(argument_zero));
    return 2;
  }
  return ExitStatus(RunMode(std::get<Options>(parsed)));
}

}  // namespace polysum
