#include "digest/file_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "base/io.h"
#include "base/messages.h"

static_assert(sizeof(off_t) == 8, "files over 2 GiB need 64-bit offsets (_FILE_OFFSET_BITS=64)");

namespace polysum {

StreamOutcome DigestStream(int fd, std::span<char> buffer, Digest& digest) {
  StreamOutcome outcome;
  for (;;) {
    const std::ptrdiff_t got = ReadSome(fd, buffer);
    if (got == 0) return outcome;
    if (got < 0) {
      outcome.read_error = errno;
      return outcome;
    }
    const auto size = static_cast<std::size_t>(got);
    digest.Update(std::string_view(buffer.data(), size));
    outcome.bytes_digested += size;
  }
}

Outcome FileHash(std::string_view tool_name, const std::string& path) {
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return Outcome::kSuccess;
  struct stat status {};
  if (fstat(file.Get(), &status) != 0 || S_ISDIR(status.st_mode)) return Outcome::kSuccess;
  const auto buffer = std::make_unique_for_overwrite<std::array<char, kFileReadSize>>();
  Digest digest(tool_name);
  const StreamOutcome read = DigestStream(file.Get(), *buffer, digest);
  if (read.read_error != 0) {
    ReportError(path, read.read_error);
    return Outcome::kInputFailed;
  }
  return WriteOutput(digest.FinishHex() + "  " + path + "\n");
}

}  // namespace polysum
