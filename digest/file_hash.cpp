#include "digest/file_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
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

namespace {

// The size a regular file's reading may stop at, from the status query: its size, unless
// that is 0 (files in /proc and the like show 0 and still have content); 0 when no size
// is to be trusted. Nothing when the query fails or names a directory, which some
// systems let a program read.
std::optional<std::uint64_t> KnownSize(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
  if (!S_ISREG(status.st_mode) || status.st_size <= 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

// Reads the open file `fd` into `digest`; nothing when it is to be skipped in silence (a
// directory, or a file that cannot be queried). The first read comes before the status
// query: an empty file then needs none, and a directory fails that read with EISDIR or,
// where directories can be read, shows in the status.
std::optional<StreamOutcome> ReadFile(int fd, std::span<char> buffer, Digest& digest) {
  const std::ptrdiff_t first = ReadSome(fd, buffer);
  if (first <= 0) {
    if (first < 0 && errno == EISDIR) return std::nullopt;
    return StreamOutcome{.bytes_digested = 0, .read_error = first < 0 ? errno : 0};
  }
  const std::optional<std::uint64_t> known_size = KnownSize(fd);
  if (!known_size) return std::nullopt;
  const auto got = static_cast<std::size_t>(first);
  digest.Update(std::string_view(buffer.data(), got));
  if (got < buffer.size() && got == *known_size) return StreamOutcome{.bytes_digested = got};
  StreamOutcome rest = DigestStream(fd, buffer, digest, *known_size > got ? *known_size - got : 0);
  rest.bytes_digested += got;
  return rest;
}

}  // namespace

Outcome FileHash(const Tool& tool, const char* path) {
  const UniqueFd file(open(path, O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return Outcome::kSuccess;
  // The buffer lives on the stack: with many small files, a heap block per file costs
  // more than digesting them.
  std::array<char, kReadSize> buffer;
  Digest digest(tool);
  const std::optional<StreamOutcome> read = ReadFile(file.Get(), buffer, digest);
  if (!read) return Outcome::kSuccess;
  if (read->read_error != 0) {
    ReportError(path, read->read_error);
    return Outcome::kInputFailed;
  }
  const HexDigest hex = digest.FinishHex();
  return WriteOutput({hex.Text(), "  ", path, "\n"});
}

}  // namespace polysum
