#pragma once

#include <string_view>

#include "base/outcome.h"

namespace polysum {

/// Digests standard input, trimmed of white space at both ends, under `tool_name` and
/// prints the hexadecimal digest on a line of its own. Memory stays bounded whatever
/// the size of the input. A read error is reported instead of a digest of part of the
/// input.
Outcome DigestStandardInput(std::string_view tool_name);

}  // namespace polysum
