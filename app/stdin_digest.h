#pragma once

#include <string_view>

namespace polysum {

/// Digests standard input, trimmed of white space at both ends, under `tool_name` and
/// prints the hexadecimal digest on a line of its own. Memory stays bounded whatever
/// the size of the input.
void DigestStandardInput(std::string_view tool_name);

}  // namespace polysum
