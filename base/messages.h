#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "base/outcome.h"

namespace polysum {

/// Writes "NAME: subject: <the system's text for error>" and a line feed to standard
/// error, in one write. NAME is the start-up program name; it and `subject` are quoted
/// where they would not show as they are (see `ShowsAsItIs`).
void ReportError(std::string_view subject, int error);

/// Writes "NAME: text" and a line feed to standard error, NAME being the start-up program
/// name, quoted as for `ReportError`, for a failure that ends the run. Allocates nothing
/// for lines of usual length, since memory may be what ran out; a longer line that cannot
/// be joined goes out in pieces rather than not at all.
void ReportFailure(std::string_view text) noexcept;

/// The longest line that is joined in room on the stack; a longer one takes a heap block.
inline constexpr std::size_t kStackLineSize = 8192;

/// Writes the line that `pieces` make when joined to standard output, in one write, at
/// once: a line is never held back, so a reader sees it as soon as it is complete, and a
/// line of up to the pipe's atomic size never mixes with those of a run sharing the
/// pipe. A closed pipe ends the process by the broken-pipe signal; any other failure is
/// reported as a write error and gives `Outcome::kOutputFailed`, after which the caller
/// writes nothing more: the run is ending on that failure.
Outcome WriteOutput(std::initializer_list<std::string_view> pieces);

}  // namespace polysum
