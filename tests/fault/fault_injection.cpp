// Preloaded into the program under test to make reading, writing and allocating awkward:
//   POLYSUM_FAULT_READ_LIMIT=N  reads from files (descriptors 3 and up) fail with EIO
//                               once N bytes have been read from one open file;
//   POLYSUM_FAULT_CHAOS=SEED    every read may be interrupted (EINTR) or come up short,
//                               and writes to standard output and error are interrupted
//                               at random and otherwise take one byte at a time;
//   POLYSUM_FAULT_GROW_BY=N     just before the second read from a file (descriptors 3
//                               and up), N bytes "a" are appended to it: it grows after
//                               the program has read from it and queried its size;
//   POLYSUM_FAULT_WRITE_LOG=P   the byte count of every write to standard output is
//                               appended to the file P, one line each;
//   POLYSUM_FAULT_ERROR_WRITE_LOG=P  likewise for the writes to standard error;
//   POLYSUM_FAULT_READ_DIRECTORIES=1  a directory reads as a few bytes, then its end,
//                               as on systems that let programs read directories;
//   POLYSUM_FAULT_NO_RUNNING_PROGRAM=1  /proc and all below it can be neither opened
//                               nor queried by name, as on systems without /proc;
//   POLYSUM_FAULT_SHORT_OF_END=1  a read from a file (descriptors 3 and up) that would
//                               reach its end stops one byte before it;
//   POLYSUM_FAULT_MALLOC_LIMIT=N  malloc, and so operator new, fails for N bytes or more;
//   POLYSUM_FAULT_MALLOC_AFTER_OUTPUT=1  the first malloc after output to standard output fails;
//   POLYSUM_FAULT_LINK_SWAP=N:P  just before the Nth linkat call, the file P is renamed over
//                               the file the call links to, as by another process;
//   POLYSUM_FAULT_LINK_INTERRUPTED=N  linkat is interrupted (EINTR) N times in a row before
//                               each call that is passed on.
// The calls go straight to the kernel, so nothing here depends on the C library's own
// wrappers.

// Each call is defined under its own name: the headers must not rename open to open64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

struct Settings {
  long long read_limit = -1;  // No limit when negative.
  std::uint64_t chaos_seed = 0;
  long long grow_by = 0;
  const char* write_log = nullptr;
  const char* error_write_log = nullptr;
  bool read_directories = false;
  bool no_running_program = false;
  bool short_of_end = false;
  long long malloc_limit = -1;  // No limit when negative.
  bool malloc_after_output = false;
  long long link_swap_at = 0;  // No swap when 0.
  const char* link_swap_with = nullptr;
  long long link_interruptions = 0;
};

const Settings& GetSettings() {
  static const Settings settings = [] {
    Settings s;
    if (const char* limit = std::getenv("POLYSUM_FAULT_READ_LIMIT"))
      s.read_limit = std::strtoll(limit, nullptr, 10);
    if (const char* seed = std::getenv("POLYSUM_FAULT_CHAOS"))
      s.chaos_seed = std::strtoull(seed, nullptr, 10);
    if (const char* grow = std::getenv("POLYSUM_FAULT_GROW_BY"))
      s.grow_by = std::strtoll(grow, nullptr, 10);
    s.write_log = std::getenv("POLYSUM_FAULT_WRITE_LOG");
    s.error_write_log = std::getenv("POLYSUM_FAULT_ERROR_WRITE_LOG");
    s.read_directories = std::getenv("POLYSUM_FAULT_READ_DIRECTORIES") != nullptr;
    s.no_running_program = std::getenv("POLYSUM_FAULT_NO_RUNNING_PROGRAM") != nullptr;
    s.short_of_end = std::getenv("POLYSUM_FAULT_SHORT_OF_END") != nullptr;
    if (const char* limit = std::getenv("POLYSUM_FAULT_MALLOC_LIMIT"))
      s.malloc_limit = std::strtoll(limit, nullptr, 10);
    s.malloc_after_output = std::getenv("POLYSUM_FAULT_MALLOC_AFTER_OUTPUT") != nullptr;
    if (const char* swap = std::getenv("POLYSUM_FAULT_LINK_SWAP")) {
      char* colon = nullptr;
      s.link_swap_at = std::strtoll(swap, &colon, 10);
      if (*colon == ':') s.link_swap_with = colon + 1;
    }
    if (const char* count = std::getenv("POLYSUM_FAULT_LINK_INTERRUPTED"))
      s.link_interruptions = std::strtoll(count, nullptr, 10);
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
std::array<int, 1024> reads{};            // reads from a file since it was opened
std::array<bool, 1024> directory_read{};  // whether a directory's bytes were handed out
bool output_written = false;              // whether standard output has had a byte
bool failed_after_output = false;         // whether a malloc has failed since

// What a read of the directory open as `fd` gives where directories may be read: the
// same few bytes once, then the end.
ssize_t ReadDirectory(int fd, void* buffer, size_t count) {
  constexpr std::string_view kEntries = "directory entries";
  if (fd < 0 || static_cast<std::size_t>(fd) >= directory_read.size()) return 0;
  bool& done = directory_read[static_cast<std::size_t>(fd)];
  if (done) return 0;
  done = true;
  const std::size_t size = std::min(count, kEntries.size());
  std::copy_n(kEntries.data(), size, static_cast<char*>(buffer));
  return static_cast<ssize_t>(size);
}

// Writes `value` (not negative) in decimal at `out`; returns the digits written.
std::size_t FormatDecimal(long long value, char* out) {
  std::array<char, 20> reversed{};
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// Appends `count` bytes "a" to the file open as `fd`, through a descriptor of its own.
void Grow(int fd, long long count) {
  std::array<char, 32> path{"/proc/self/fd/"};
  FormatDecimal(fd, path.data() + 14);
  const auto appender =
      static_cast<int>(syscall(SYS_openat, AT_FDCWD, path.data(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (appender < 0) return;
  std::array<char, 4096> a_bytes{};
  a_bytes.fill('a');
  while (count > 0) {
    // syscall() takes its arguments as longs: a long long would not fit on 32-bit x86.
    const auto chunk = static_cast<long>(std::min<long long>(count, a_bytes.size()));
    if (syscall(SYS_write, appender, a_bytes.data(), chunk) != chunk) break;
    count -= chunk;
  }
  syscall(SYS_close, appender);
}

// `count`, or less so that a read of `fd` stops one byte before the end of the file, when
// it would reach that end. The file's position is put back after finding its end.
size_t ShortOfEnd(int fd, size_t count) {
  const long here = syscall(SYS_lseek, fd, 0L, SEEK_CUR);
  if (here < 0) return count;
  const long end = syscall(SYS_lseek, fd, 0L, SEEK_END);
  syscall(SYS_lseek, fd, here, SEEK_SET);
  const long left = end - here;
  if (end < 0 || left < 2 || count < static_cast<size_t>(left)) return count;
  return static_cast<size_t>(left - 1);
}

// Appends the byte count of a write to the file `path`.
void LogWrite(const char* path, long long written) {
  const auto log = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (log < 0) return;
  std::array<char, 24> line{};
  const std::size_t length = FormatDecimal(written, line.data());
  line[length] = '\n';
  syscall(SYS_write, log, line.data(), static_cast<long>(length + 1));
  syscall(SYS_close, log);
}

// Where the writes to `fd` are logged, if anywhere.
const char* WriteLog(int fd) {
  if (fd == 1) return GetSettings().write_log;
  return fd == 2 ? GetSettings().error_write_log : nullptr;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  if (GetSettings().grow_by > 0 && fd >= 3 && static_cast<std::size_t>(fd) < reads.size() &&
      ++reads[static_cast<std::size_t>(fd)] == 2) {
    Grow(fd, GetSettings().grow_by);
  }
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
  if (GetSettings().short_of_end && fd >= 3) count = ShortOfEnd(fd, count);
  const auto got = static_cast<ssize_t>(syscall(SYS_read, fd, buffer, count));
  if (got < 0 && errno == EISDIR && GetSettings().read_directories) {
    return ReadDirectory(fd, buffer, count);
  }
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
  const auto written = static_cast<ssize_t>(syscall(SYS_write, fd, buffer, count));
  const char* log = WriteLog(fd);
  if (log != nullptr && written >= 0) LogWrite(log, written);
  if (fd == 1 && written > 0) output_written = true;
  return written;
}

// A descriptor number is reused by the next file opened; its count starts afresh.
extern "C" int close(int fd) {
  if (fd >= 0 && static_cast<std::size_t>(fd) < bytes_read.size()) {
    bytes_read[static_cast<std::size_t>(fd)] = 0;
    reads[static_cast<std::size_t>(fd)] = 0;
    directory_read[static_cast<std::size_t>(fd)] = false;
  }
  return static_cast<int>(syscall(SYS_close, fd));
}

// Whether `path` lies in /proc, where the system names the running program, and is hidden.
bool HidesRunningProgram(const char* path) {
  if (!GetSettings().no_running_program || path == nullptr) return false;
  const std::string_view name(path);
  return name == "/proc" || name.starts_with("/proc/");
}

// The mode is there only when a file may be made.
extern "C" int open(const char* path, int flags, ...) {
  unsigned mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, unsigned);
    va_end(rest);
  }
  if (HidesRunningProgram(path)) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags | O_LARGEFILE, mode));
}

// The same call for the kernel, under the name that 32-bit programs with large-file
// offsets use.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path,
                      int flags) {
  static long long calls = 0;
  const Settings& settings = GetSettings();
  ++calls;
  if (settings.link_interruptions > 0 && calls % (settings.link_interruptions + 1) != 0) {
    errno = EINTR;
    return -1;
  }
  if (calls == settings.link_swap_at && settings.link_swap_with != nullptr) {
    syscall(SYS_renameat, AT_FDCWD, settings.link_swap_with, old_dir, old_path);
  }
  return static_cast<int>(syscall(SYS_linkat, old_dir, old_path, new_dir, new_path, flags));
}

// The status calls are passed on to the C library: their structures differ from the
// kernel's on 32-bit systems. No header declares them here, so that the names stay as
// written whatever the file offset size.
struct stat;
using StatCall = int(const char*, struct stat*);

// `next`, looked up once by the caller, is the C library's call of that name.
int Query(StatCall* next, const char* path, struct stat* status) {
  if (HidesRunningProgram(path)) {
    errno = ENOENT;
    return -1;
  }
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(path, status);
}

StatCall* NextStatCall(const char* name) {
  return reinterpret_cast<StatCall*>(dlsym(RTLD_NEXT, name));
}

// The functions share their names with the structures, as in the C library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int stat(const char* path, struct stat* status) {
  static StatCall* const next = NextStatCall("stat");
  return Query(next, path, status);
}

extern "C" int stat64(const char* path, struct stat* status) {
  static StatCall* const next = NextStatCall("stat64");
  return Query(next, path, status);
}
#pragma GCC diagnostic pop

namespace {

// The loader allocates before the C library has the environment; until this shim is
// initialised, which comes after the C library, malloc is left alone.
bool malloc_settings_read = false;

[[gnu::constructor]] void ReadMallocSettings() {
  GetSettings();
  malloc_settings_read = true;
}

bool MallocFails(size_t size) {
  if (!malloc_settings_read) return false;
  const Settings& settings = GetSettings();
  if (settings.malloc_after_output && output_written && !failed_after_output) {
    failed_after_output = true;
    return true;
  }
  return settings.malloc_limit >= 0 &&
         size >= static_cast<unsigned long long>(settings.malloc_limit);
}

}  // namespace

// The next malloc in line (the C library's, or a sanitizer's) does the allocating, so
// that free stays its counterpart.
extern "C" void* malloc(size_t size) noexcept {
  using Malloc = void* (*)(size_t);
  static const auto next = reinterpret_cast<Malloc>(dlsym(RTLD_NEXT, "malloc"));
  if (MallocFails(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return next(size);
}
