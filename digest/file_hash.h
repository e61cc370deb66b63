#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "digest/hash_names.h"

namespace polysum {

/// Size of the one buffer a file is read through.
inline constexpr std::size_t kFileReadSize = 8192;

/// What reading a file into a digest came to.
struct StreamOutcome {
  std::uint64_t bytes_digested = 0;
  int read_error = 0;  ///< The errno of the read that ended reading, or 0 at end of file.
};

/// Feeds everything read from `fd` through `buffer` into `digest`, until end of file or
/// the first read error; interrupted reads are repeated.
StreamOutcome DigestStream(int fd, std::span<char> buffer, Digest& digest);

/// Prints "<hex digest>  <path>\n" for the file at `path` under `tool_name`, in one
/// write. Prints nothing when the file cannot be opened or queried, or is a directory;
/// a read error is reported instead of a digest of part of the file.
Outcome FileHash(std::string_view tool_name, const std::string& path);

}  // namespace polysum
