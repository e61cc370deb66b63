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

StreamOutcome DigestStream(int fd, std::span<char> buffer, Digest& digest,
                           std::uint64_t known_size) {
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
    // A full read may have met the end exactly, or a file that grew: read on to be sure.
    if (size < buffer.size() && outcome.bytes_digested == known_size) return outcome;
  }
}

Outcome FileHash(std::string_view tool_name, const char* path) {
  const UniqueFd file(open(path, O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return Outcome::kSuccess;
  struct stat status {};
  if (fstat(file.Get(), &status) != 0 || S_ISDIR(status.st_mode)) return Outcome::kSuccess;
  // Files in /proc and the like show a size of 0 and still have content: only a regular
  // file's size is trusted, and only when it is not 0.
  const std::uint64_t known_size = S_ISREG(status.st_mode) && status.st_size > 0
                                       ? static_cast<std::uint64_t>(status.st_size)
                                       : 0;
  if (known_size >= kFlushBeforeSize && FlushOutput() != Outcome::kSuccess) {
    return Outcome::kOutputFailed;
  }
  // The buffer lives on the stack: with many small files, a heap block per file costs
  // more than digesting them.
  std::array<char, kFileReadSize> buffer;
  Digest digest(tool_name);
  const StreamOutcome read = DigestStream(file.Get(), buffer, digest, known_size);
  if (read.read_error != 0) {
    // The lines held go first; when they cannot be written, that failure is the one told.
    if (FlushOutput() != Outcome::kSuccess) return Outcome::kOutputFailed;
    ReportError(path, read.read_error);
    return Outcome::kInputFailed;
  }
  std::string line = digest.FinishHex();
  line.append("  ").append(path).push_back('\n');
  return QueueOutput(line);
}

}  // namespace polysum
