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
//   POLYSUM_FAULT_SHORT_OF_END=1  a read from a file (descriptors 3 and up) that would
//                               reach its end stops one byte before it;
//   POLYSUM_FAULT_MALLOC_LIMIT=N  an allocation of N bytes or more fails, whichever function
//                               makes it: malloc, calloc, realloc, reallocarray,
//                               aligned_alloc, posix_memalign, memalign, valloc, pvalloc
//                               or operator new in any of its forms;
//   POLYSUM_FAULT_OPEN_SWAP=P:F  just before the first open of the path P, the file F is
//                               renamed over it, as by another process;
//   POLYSUM_FAULT_LINK_INTERRUPTED=N  linkat is interrupted (EINTR) N times in a row before
//                               each call that is passed on.
// The calls go straight to the kernel, so nothing here depends on the C library's own
// wrappers.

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
#include <new>
#include <string_view>
#include <type_traits>

namespace {

struct Settings {
  long long read_limit = -1;  // No limit when negative.
  std::uint64_t chaos_seed = 0;
  long long grow_by = 0;
  const char* write_log = nullptr;
  const char* error_write_log = nullptr;
  bool read_directories = false;
  bool short_of_end = false;
  long long malloc_limit = -1;      // No limit when negative.
  std::string_view open_swap_path;  // No swap when empty.
  const char* open_swap_with = nullptr;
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
    s.short_of_end = std::getenv("POLYSUM_FAULT_SHORT_OF_END") != nullptr;
    if (const char* limit = std::getenv("POLYSUM_FAULT_MALLOC_LIMIT"))
      s.malloc_limit = std::strtoll(limit, nullptr, 10);
    if (const char* swap = std::getenv("POLYSUM_FAULT_OPEN_SWAP")) {
      const std::string_view setting = swap;
      const std::size_t colon = setting.rfind(':');
      if (colon != std::string_view::npos) {
        s.open_swap_path = setting.substr(0, colon);
        s.open_swap_with = swap + colon + 1;
      }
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

extern "C" int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path,
                      int flags) {
  static long long calls = 0;
  const Settings& settings = GetSettings();
  ++calls;
  if (settings.link_interruptions > 0 && calls % (settings.link_interruptions + 1) != 0) {
    errno = EINTR;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, old_dir, old_path, new_dir, new_path, flags));
}

namespace {

int Open(const char* path, int flags, va_list rest) {
  static bool swapped = false;
  const Settings& settings = GetSettings();
  if (!swapped && !settings.open_swap_path.empty() && path == settings.open_swap_path) {
    swapped = true;
    syscall(SYS_renameat, AT_FDCWD, settings.open_swap_with, AT_FDCWD, path);
  }
  // The mode is there only for a file that may be made.
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags | O_LARGEFILE, mode));
}

}  // namespace

// The build's large-file setting has the C library's headers name open64 for open.
extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = Open(path, flags, rest);
  va_end(rest);
  return fd;
}

namespace {

// The loader allocates before the C library has the environment; until this shim is
// initialised, which comes after the C library, allocations are left alone.
bool allocation_settings_read = false;

[[gnu::constructor]] void ReadAllocationSettings() {
  GetSettings();
  allocation_settings_read = true;
}

// Whether an allocation of `size` bytes is to fail, whichever function makes it: a
// library may use any of them.
bool AllocationFails(size_t size) {
  if (!allocation_settings_read) return false;
  const Settings& settings = GetSettings();
  return settings.malloc_limit >= 0 &&
         size >= static_cast<unsigned long long>(settings.malloc_limit);
}

// The same for `count` elements of `size` bytes; a product that overflows is past every
// limit.
bool ArrayAllocationFails(size_t count, size_t size) {
  size_t total = 0;
  return AllocationFails(__builtin_mul_overflow(count, size, &total) ? SIZE_MAX : total);
}

// Whether dlsym is at work for `FindNext`.
bool looking_up = false;

// Sets `next` to the function of that name that this shim's stands in front of (the C
// library's, or a sanitizer's), which then does the allocating, so that free and delete
// stay its counterparts. dlsym may allocate while it looks (older glibc took its error
// buffer from calloc): such an allocation fails, which dlsym copes with, rather than look
// up again without end. False while `next` is unknown.
template <typename Function>
bool FindNext(Function*& next, const char* name) {
  if (next != nullptr) return true;
  if (looking_up) return false;
  looking_up = true;
  next = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
  looking_up = false;
  return next != nullptr;
}

// How the C allocation functions fail.
void* Refused() {
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

extern "C" void* malloc(size_t size) noexcept {
  static void* (*next)(size_t) = nullptr;
  if (!FindNext(next, "malloc") || AllocationFails(size)) return Refused();
  return next(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept {
  static void* (*next)(size_t, size_t) = nullptr;
  if (!FindNext(next, "calloc") || ArrayAllocationFails(count, size)) return Refused();
  return next(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept {
  static void* (*next)(void*, size_t) = nullptr;
  if (!FindNext(next, "realloc") || AllocationFails(size)) return Refused();
  return next(block, size);
}

extern "C" void* reallocarray(void* block, size_t count, size_t size) noexcept {
  static void* (*next)(void*, size_t, size_t) = nullptr;
  if (!FindNext(next, "reallocarray") || ArrayAllocationFails(count, size)) return Refused();
  return next(block, count, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept {
  static void* (*next)(size_t, size_t) = nullptr;
  if (!FindNext(next, "aligned_alloc") || AllocationFails(size)) return Refused();
  return next(alignment, size);
}

extern "C" int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  static int (*next)(void**, size_t, size_t) = nullptr;
  if (!FindNext(next, "posix_memalign") || AllocationFails(size)) return ENOMEM;
  return next(block, alignment, size);
}

extern "C" void* memalign(size_t alignment, size_t size) noexcept {
  static void* (*next)(size_t, size_t) = nullptr;
  if (!FindNext(next, "memalign") || AllocationFails(size)) return Refused();
  return next(alignment, size);
}

extern "C" void* valloc(size_t size) noexcept {
  static void* (*next)(size_t) = nullptr;
  if (!FindNext(next, "valloc") || AllocationFails(size)) return Refused();
  return next(size);
}

extern "C" void* pvalloc(size_t size) noexcept {
  static void* (*next)(size_t) = nullptr;
  if (!FindNext(next, "pvalloc") || AllocationFails(size)) return Refused();
  return next(size);
}

// The operators new. Where the program's own come first they end in the functions above;
// under AddressSanitizer the program's are the sanitizer's, which call none of them, and
// these stand in front. Their size parameter mangles as size_t's type does: unsigned long
// (m), or unsigned int (j) on 32-bit systems. No operator delete goes with them: the next
// operator in line allocates, and its own delete frees.
namespace {

constexpr bool kLongSize = std::is_same_v<std::size_t, unsigned long>;

// A block from the next operator in line, or nullptr when the allocation is to fail.
template <typename Operator, typename... Rest>
void* NextNew(Operator*& next, const char* name, std::size_t size, Rest... rest) {
  if (!FindNext(next, name) || AllocationFails(size)) return nullptr;
  return next(size, rest...);
}

// How the throwing forms fail. Code built with AddressSanitizer tells it before it throws,
// so that the frames the exception leaves behind lose their poisoned guard zones; built
// without it, the shim must say so itself.
void* OrThrow(void* block) {
  if (block != nullptr) return block;
  using Hook = void();
  if (auto* leaving = reinterpret_cast<Hook*>(dlsym(RTLD_DEFAULT, "__asan_handle_no_return"))) {
    leaving();
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {  // NOLINT(cert-dcl54-cpp): see above
  static void* (*next)(std::size_t) = nullptr;
  return OrThrow(NextNew(next, kLongSize ? "_Znwm" : "_Znwj", size));
}

void* operator new[](std::size_t size) {  // NOLINT(cert-dcl54-cpp): see above
  static void* (*next)(std::size_t) = nullptr;
  return OrThrow(NextNew(next, kLongSize ? "_Znam" : "_Znaj", size));
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  static void* (*next)(std::size_t, const std::nothrow_t&) = nullptr;
  return NextNew(next, kLongSize ? "_ZnwmRKSt9nothrow_t" : "_ZnwjRKSt9nothrow_t", size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  static void* (*next)(std::size_t, const std::nothrow_t&) = nullptr;
  return NextNew(next, kLongSize ? "_ZnamRKSt9nothrow_t" : "_ZnajRKSt9nothrow_t", size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  static void* (*next)(std::size_t, std::align_val_t) = nullptr;
  return OrThrow(
      NextNew(next, kLongSize ? "_ZnwmSt11align_val_t" : "_ZnwjSt11align_val_t", size, alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  static void* (*next)(std::size_t, std::align_val_t) = nullptr;
  return OrThrow(
      NextNew(next, kLongSize ? "_ZnamSt11align_val_t" : "_ZnajSt11align_val_t", size, alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& tag) noexcept {
  static void* (*next)(std::size_t, std::align_val_t, const std::nothrow_t&) = nullptr;
  return NextNew(
      next, kLongSize ? "_ZnwmSt11align_val_tRKSt9nothrow_t" : "_ZnwjSt11align_val_tRKSt9nothrow_t",
      size, alignment, tag);
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
  static void* (*next)(std::size_t, std::align_val_t, const std::nothrow_t&) = nullptr;
  return NextNew(
      next, kLongSize ? "_ZnamSt11align_val_tRKSt9nothrow_t" : "_ZnajSt11align_val_tRKSt9nothrow_t",
      size, alignment, tag);
}

// Preloaded into a program built with AddressSanitizer, the shim comes before the
// sanitizer's runtime, which refuses that unless told otherwise. The program does not
// always see ASAN_OPTIONS: the sanitizer reads it from /proc/self/environ, which a program
// that may be run but not read cannot read. The runtime takes its defaults from this hook,
// found in the shim; programs without the sanitizer never call it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the sanitizer's name
extern "C" const char* __asan_default_options() {
  return "verify_asan_link_order=0";
}
