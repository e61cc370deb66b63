#pragma once

#include <string_view>

#include "base/outcome.h"

namespace polysum {

/// Creates, in `directory` (made absolute against the working directory), a hard link to
/// the running program under every tool name in table order, and reports each attempt on
/// standard output. An existing entry is never replaced. Prints nothing when the
/// program's path or the directory cannot be worked out, or the directory is none.
/// When a report line cannot be written, the write error is reported once, no further
/// lines are written, every name is still tried, and the outcome is kOutputFailed.
Outcome InstallShortcut(std::string_view directory);

}  // namespace polysum
