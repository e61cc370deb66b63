#pragma once

#include "base/outcome.h"
#include "digest/digest.h"

namespace polysum {

/// Digests standard input, trimmed of white space at both ends, into `digest`, a fresh
/// one, and prints the hexadecimal digest on a line of its own. Memory stays bounded whatever
/// the size of the input. A read error is reported instead of a digest of part of the
/// input.
Outcome DigestStandardInput(Digest digest);

}  // namespace polysum
