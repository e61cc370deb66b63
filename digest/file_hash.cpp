#include "digest/file_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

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
  // The buffer lives on the stack: with many small files, a heap block per file costs
  // more than digesting them.
  std::array<char, kFileReadSize> buffer;
  Digest digest(tool_name);
  const StreamOutcome read = DigestStream(file.Get(), buffer, digest);
  if (read.read_error != 0) {
    ReportError(path, read.read_error);
    return Outcome::kInputFailed;
  }
  std::string line = digest.FinishHex();
  line.append("  ").append(path).push_back('\n');
  return WriteOutput(line);
}

}  // namespace polysum
