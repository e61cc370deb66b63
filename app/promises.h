#pragma once

namespace polysum {

/// The points of a run after which it needs less of the system.
enum class RunStage {
  kStart,          ///< Start-up facts recorded; any mode may follow.
  kMessagesOnly,   ///< -h, an option error or -author: text to descriptors 1 and 2.
  kInstall,        ///< -install: paths looked up and read, links made and removed.
  kFileDigests,    ///< Tool known, operands given: folders listed, files read by path.
  kStandardInput,  ///< Tool known and its digest started, no operands.
};

/// Restricts the process from now on to the OpenBSD pledge(2) promises that cover
/// everything a run does from `stage` on: there, any later call outside them ends the
/// process; elsewhere nothing is restricted. Throws `std::runtime_error` naming the
/// promises and the system's reason when the system refuses.
void PledgeFrom(RunStage stage);

}  // namespace polysum
