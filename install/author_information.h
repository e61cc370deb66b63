#pragma once

namespace polysum {

/// Prints the five-line contact banner on standard output, one write per line. The
/// contact values are fixed when the program is built.
void AuthorInformation();

}  // namespace polysum
