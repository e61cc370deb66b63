#pragma once

// How the program reports failure. A failure the caller can act on travels back as a
// value: `std::optional` or an errno for the system calls below, `Outcome` for a whole
// mode. Exceptions are kept for the things no caller can mend, such as a system that
// refuses the program's promises (pledge) and memory running out. `main` catches them,
// prints "polysum: <reason>" and exits with status 1.

namespace polysum {

/// How a mode ended, from best to worst (`Worse` relies on this order).
enum class Outcome {
  kSuccess,       ///< Everything it read was digested and everything it printed was written.
  kInputFailed,   ///< A read failed and was reported; the mode went on with what was left.
  kOutputFailed,  ///< Output was lost and reported.
};

/// The worse of two outcomes.
inline Outcome Worse(Outcome a, Outcome b) {
  return a < b ? b : a;
}

/// The exit status for a run that ended with `outcome`: 0 on success, 1 otherwise.
inline int ExitStatus(Outcome outcome) {
  return outcome == Outcome::kSuccess ? 0 : 1;
}

}  // namespace polysum
