// Preloaded into the program under test to make reading and writing awkward:
//   POLYSUM_FAULT_READ_LIMIT=N  reads from files (descriptors 3 and up) fail with EIO
//                               once N bytes have been read from one open file;
//   POLYSUM_FAULT_CHAOS=SEED    every read may be interrupted (EINTR) or come up short,
//                               and writes to standard output and error are interrupted
//                               at random and otherwise take one byte at a time.
// The calls go straight to the kernel, so nothing here depends on the C library's own
// wrappers.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Settings {
  long long read_limit = -1;  // No limit when negative.
  std::uint64_t chaos_seed = 0;
};

const Settings& GetSettings() {
  static const Settings settings = [] {
    Settings s;
    if (const char* limit = std::getenv("POLYSUM_FAULT_READ_LIMIT"))
      s.read_limit = std::atoll(limit);
    if (const char* seed = std::getenv("POLYSUM_FAULT_CHAOS"))
      s.chaos_seed = std::strtoull(seed, nullptr, 10);
    return s;
  }();
  return settings;
}

// A small deterministic generator; the program under test is single-threaded.
std::uint64_t NextRandom() {
  static std::uint64_t state = GetSettings().chaos_seed * 0x9E3779B97F4A7C15ULL + 1;
  state ^= state << 13U;
  state ^= state >> 7U;
  state ^= state << 17U;
  return state;
}

bool Chaos() {
  return GetSettings().chaos_seed != 0;
}

std::array<long long, 1024> bytes_read{};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  if (Chaos() && count > 0) {
    const std::uint64_t roll = NextRandom();
    if (roll % 4 == 0) {
      errno = EINTR;
      return -1;
    }
    if (roll % 4 == 1) count = 1 + static_cast<size_t>(roll >> 8U) % count;
  }
  const long long limit = GetSettings().read_limit;
  const bool limited = limit >= 0 && fd >= 3 && static_cast<std::size_t>(fd) < bytes_read.size();
  if (limited) {
    long long& done = bytes_read[static_cast<std::size_t>(fd)];
    if (done >= limit) {
      errno = EIO;
      return -1;
    }
    count = static_cast<size_t>(std::min<long long>(static_cast<long long>(count), limit - done));
  }
  const auto got = static_cast<ssize_t>(syscall(SYS_read, fd, buffer, count));
  if (limited && got > 0) bytes_read[static_cast<std::size_t>(fd)] += got;
  return got;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  if (Chaos() && (fd == 1 || fd == 2) && count > 0) {
    if (NextRandom() % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    count = 1;
  }
  return static_cast<ssize_t>(syscall(SYS_write, fd, buffer, count));
}

// A descriptor number is reused by the next file opened; its count starts afresh.
extern "C" int close(int fd) {
  if (fd >= 0 && static_cast<std::size_t>(fd) < bytes_read.size()) {
    bytes_read[static_cast<std::size_t>(fd)] = 0;
  }
  return static_cast<int>(syscall(SYS_close, fd));
}
