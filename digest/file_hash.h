#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "digest/digest.h"

namespace polysum {

/// What reading a file into a digest came to.
struct StreamOutcome {
  std::uint64_t bytes_digested = 0;
  int read_error = 0;  ///< The errno of the read that ended reading, or 0 at end of file.
};

/// Feeds everything read from `fd` through `buffer` into `digest`, until end of file or
/// the first read error; interrupted reads are repeated. End of file is a read that
/// returns 0, or, when `known_size` is not 0, a short read that brings the bytes read to
/// exactly `known_size`: the size of a regular file, which saves the read that would
/// return 0.
StreamOutcome DigestStream(int fd, std::span<char> buffer, Digest& digest,
                           std::uint64_t known_size = 0);

/// Writes "<hex digest>  <path>\n" for the file at `path` under `tool`, a row of
/// `HashNames`, to standard output, in one write once the file is read. Writes nothing
/// when the file cannot be opened or queried, or is a directory; a read error is reported
/// instead of a digest of part of the file.
Outcome FileHash(const Tool& tool, const char* path);

}  // namespace polysum
