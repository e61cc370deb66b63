#pragma once

#include "base/outcome.h"

namespace polysum {

/// Prints the five-line contact banner on standard output, one write per line. The
/// contact values are fixed when the program is built.
/// Stops when a line cannot be written.
Outcome AuthorInformation();

}  // namespace polysum
