// OpenBSD's pledge(2) emulated on Linux, so that the promises the program makes are
// enforced in its tests: linked into a test build of the program in place of the final
// call that does nothing off OpenBSD. Each promise word allows the Linux calls that
// correspond to the OpenBSD calls it allows there, and a seccomp filter kills the
// process (SIGSYS) on any other call. Each later pledge adds a filter of its own; the
// kernel runs them all, so a call must pass every one, and promises only ever narrow.
//
// Where Linux gives a call that OpenBSD splits by its argument, the argument is checked
// when it lies in a register (openat's flags); a path in memory cannot be, so "stdio"
// gets no open at all, where OpenBSD's lets a few fixed files be opened.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/system_pledge.h"

// The calls one of the two architectures lacks; their rows are left out there.
#ifndef SYS__llseek
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the kernel's name
#define SYS__llseek (-1)
#endif
#ifndef SYS_fstat64
#define SYS_fstat64 (-1)
#endif
#ifndef SYS_newfstatat
#define SYS_newfstatat (-1)
#endif
#ifndef SYS_fstatat64
#define SYS_fstatat64 (-1)
#endif
#ifndef SYS_fcntl64
#define SYS_fcntl64 (-1)
#endif
#ifndef SYS_mmap2
#define SYS_mmap2 (-1)
#endif
#ifndef SYS_sigreturn
#define SYS_sigreturn (-1)
#endif
#ifndef SYS_stat64
#define SYS_stat64 (-1)
#endif
#ifndef SYS_lstat64
#define SYS_lstat64 (-1)
#endif
#ifndef SYS_clock_gettime64
#define SYS_clock_gettime64 (-1)
#endif
#ifndef SYS_getuid32
#define SYS_getuid32 (-1)
#endif
#ifndef SYS_geteuid32
#define SYS_geteuid32 (-1)
#endif
#ifndef SYS_getgid32
#define SYS_getgid32 (-1)
#endif
#ifndef SYS_getegid32
#define SYS_getegid32 (-1)
#endif
#ifndef SYS_futex_time64
#define SYS_futex_time64 (-1)
#endif

namespace polysum {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_I386;
#else
#error "The emulation knows the system call numbers of x86-64 and i386 alone"
#endif
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "an argument's low half comes first");

// OpenBSD's promise words, all of them, so that only a word OpenBSD would reject is
// rejected. Those with no rows below allow nothing here.
constexpr auto kPromiseWords = std::to_array<std::string_view>({
    "stdio",  "rpath", "wpath",     "cpath",   "dpath",  "tmppath", "inet",   "mcast", "fattr",
    "chown",  "flock", "unix",      "dns",     "getpw",  "sendfd",  "recvfd", "tape",  "tty",
    "proc",   "exec",  "prot_exec", "settime", "ps",     "vminfo",  "id",     "pf",    "route",
    "wroute", "audio", "video",     "bpf",     "unveil", "error",
});
static_assert(kPromiseWords.size() <= 64);

// A condition on one argument of a call: it holds when (argument & mask) == value.
struct ArgumentTest {
  int index = -1;  // none
  std::uint32_t mask = 0;
  std::uint32_t value = 0;
  bool this_process = false;  // the value is this process's id, known when it pledges
};

// One Linux call, allowed under one promise, maybe only for some values of an argument.
struct Rule {
  long number;               // from <sys/syscall.h>; -1 where the architecture lacks it
  std::string_view promise;  // the OpenBSD promise; "" for calls allowed under any
  ArgumentTest test{};
};

// Open flags that write, create or truncate: an open with any of them is not "rpath".
constexpr std::uint32_t kOpenChanges =
    O_ACCMODE | O_CREAT | O_TRUNC | (O_TMPFILE & ~static_cast<unsigned>(O_DIRECTORY));
constexpr ArgumentTest OpenedForReading(int flags_index) {
  return {flags_index, kOpenChanges, O_RDONLY};
}
// glibc's fstat is a status query of the empty path with AT_EMPTY_PATH. A query by path
// with that flag passes too: the one call "stdio" gets more of than on OpenBSD.
constexpr ArgumentTest OfDescriptor(int flags_index) {
  return {flags_index, AT_EMPTY_PATH, AT_EMPTY_PATH};
}
constexpr ArgumentTest OfThisProcess(int process_index) {
  return {process_index, ~0U, 0, true};
}

// The table, one row per Linux call (or form of a call), with the OpenBSD call it stands
// for where the names differ.
constexpr auto kRules = std::to_array<Rule>({
    // pledge(2) itself, and _exit(2), are allowed under any promises.
    {SYS_prctl, "", {0, ~0U, PR_SET_SECCOMP}},  // pledge: a further filter
    {SYS_exit, ""},
    {SYS_exit_group, ""},  // _exit

    // Open descriptors.
    {SYS_read, "stdio"},
    {SYS_readv, "stdio"},
    {SYS_pread64, "stdio"},  // pread
    {SYS_write, "stdio"},
    {SYS_writev, "stdio"},
    {SYS_pwrite64, "stdio"},  // pwrite
    {SYS_close, "stdio"},
    {SYS_pipe, "stdio"},
    {SYS_pipe2, "stdio"},
    {SYS_lseek, "stdio"},
    {SYS__llseek, "stdio"},  // lseek
    {SYS_fcntl, "stdio"},
    {SYS_fcntl64, "stdio"},  // fcntl
    {SYS_fstat, "stdio"},
    {SYS_fstat64, "stdio"},                      // fstat
    {SYS_newfstatat, "stdio", OfDescriptor(3)},  // fstat
    {SYS_fstatat64, "stdio", OfDescriptor(3)},   // fstat
    {SYS_statx, "stdio", OfDescriptor(2)},       // fstat
    // Memory: OpenBSD's malloc maps pages where glibc's also moves the break.
    {SYS_brk, "stdio"},  // mmap
    {SYS_mmap, "stdio"},
    {SYS_mmap2, "stdio"},  // mmap
    {SYS_munmap, "stdio"},
    {SYS_mprotect, "stdio"},
    {SYS_madvise, "stdio"},
    // Signals, threads' waits, randomness, time, the process's own ids.
    {SYS_rt_sigaction, "stdio"},    // sigaction
    {SYS_rt_sigprocmask, "stdio"},  // sigprocmask
    {SYS_rt_sigreturn, "stdio"},    // sigreturn
    {SYS_sigreturn, "stdio"},
    {SYS_sigaltstack, "stdio"},
    {SYS_futex, "stdio"},
    {SYS_futex_time64, "stdio"},  // futex
    {SYS_getrandom, "stdio"},     // getentropy
    {SYS_getpid, "stdio"},
    {SYS_gettid, "stdio"},  // getthrid
    // thrkill, through which raise(3) signals the calling thread: OpenBSD allows it under
    // any promises, but glibc's raise asks getpid and gettid first.
    {SYS_tgkill, "stdio", OfThisProcess(0)},
    {SYS_getuid, "stdio"},
    {SYS_getuid32, "stdio"},  // getuid
    {SYS_geteuid, "stdio"},
    {SYS_geteuid32, "stdio"},  // geteuid
    {SYS_getgid, "stdio"},
    {SYS_getgid32, "stdio"},  // getgid
    {SYS_getegid, "stdio"},
    {SYS_getegid32, "stdio"},  // getegid
    {SYS_clock_gettime, "stdio"},
    {SYS_clock_gettime64, "stdio"},  // clock_gettime

    // Reading by path.
    {SYS_open, "rpath", OpenedForReading(1)},
    {SYS_openat, "rpath", OpenedForReading(2)},
    {SYS_stat, "rpath"},
    {SYS_stat64, "rpath"},  // stat
    {SYS_lstat, "rpath"},
    {SYS_lstat64, "rpath"},     // lstat
    {SYS_newfstatat, "rpath"},  // fstatat
    {SYS_fstatat64, "rpath"},   // fstatat
    {SYS_statx, "rpath"},       // fstatat
    {SYS_access, "rpath"},
    {SYS_faccessat, "rpath"},
    {SYS_faccessat2, "rpath"},  // faccessat
    {SYS_getdents, "rpath"},
    {SYS_getdents64, "rpath"},  // getdents
    {SYS_getcwd, "rpath"},      // __getcwd
    {SYS_readlink, "rpath"},
    {SYS_readlinkat, "rpath"},

    // Making and removing names.
    {SYS_link, "cpath"},
    {SYS_linkat, "cpath"},
    {SYS_unlink, "cpath"},
    {SYS_unlinkat, "cpath"},
    {SYS_rmdir, "cpath"},
    {SYS_mkdir, "cpath"},
    {SYS_mkdirat, "cpath"},
    {SYS_rename, "cpath"},
    {SYS_renameat, "cpath"},
    {SYS_renameat2, "cpath"},  // renameat
    {SYS_symlink, "cpath"},
    {SYS_symlinkat, "cpath"},
});

constexpr bool EveryPromiseIsAWord() {
  return std::all_of(kRules.begin(), kRules.end(), [](const Rule& rule) {
    return rule.promise.empty() || std::find(kPromiseWords.begin(), kPromiseWords.end(),
                                             rule.promise) != kPromiseWords.end();
  });
}
static_assert(EveryPromiseIsAWord());

// The set of promise words in `text`, one bit each; nothing when a word is not one.
std::optional<std::uint64_t> ParsePromises(std::string_view text) {
  std::uint64_t set = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    if (word.empty()) continue;
    const auto* found = std::find(kPromiseWords.begin(), kPromiseWords.end(), word);
    if (found == kPromiseWords.end()) return std::nullopt;
    set |= std::uint64_t{1} << static_cast<unsigned>(found - kPromiseWords.begin());
  }
  return set;
}

bool Allows(std::uint64_t set, std::string_view promise) {
  return promise.empty() || (ParsePromises(promise).value_or(0) & set) != 0;
}

constexpr sock_filter Statement(std::uint16_t code, std::uint32_t k) {
  return {code, 0, 0, k};
}
constexpr sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t if_true,
                           std::uint8_t if_false) {
  return {code, if_true, if_false, k};
}

constexpr std::uint32_t kNumberOffset = offsetof(seccomp_data, nr);
constexpr std::uint32_t ArgumentOffset(int index) {
  return offsetof(seccomp_data, args) + sizeof(std::uint64_t) * static_cast<std::uint32_t>(index);
}

// A filter program, held in place: the program under test may be short of memory on
// purpose when it pledges, and the real pledge(2) allocates nothing of the process's.
class FilterProgram {
 public:
  void Add(sock_filter instruction) { code_.at(size_++) = instruction; }
  [[nodiscard]] sock_fprog Get() { return {static_cast<unsigned short>(size_), code_.data()}; }

 private:
  // The arch check, the load of the call's number, at most six a rule, and the final
  // refusal.
  std::array<sock_filter, 4 + 6 * kRules.size() + 1> code_{};
  std::size_t size_ = 0;
};

// Adds a block that allows the call of `rule` and otherwise falls through to the next.
void AddRule(FilterProgram& program, const Rule& rule) {
  const auto number = static_cast<std::uint32_t>(rule.number);
  program.Add(Statement(BPF_LD | BPF_W | BPF_ABS, kNumberOffset));
  if (rule.test.index < 0) {
    program.Add(Jump(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
  } else {
    program.Add(Jump(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 4));
    program.Add(Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(rule.test.index)));
    program.Add(Statement(BPF_ALU | BPF_AND | BPF_K, rule.test.mask));
    const std::uint32_t value =
        rule.test.this_process ? static_cast<std::uint32_t>(getpid()) : rule.test.value;
    program.Add(Jump(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
  }
  program.Add(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

// Fills `program` with a filter that allows the calls of the promises in `set` and kills
// on any other, and on any call of another architecture, whose numbers mean other calls.
void MakeFilter(std::uint64_t set, FilterProgram& program) {
  program.Add(Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  program.Add(Jump(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0));
  program.Add(Statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  program.Add(Statement(BPF_LD | BPF_W | BPF_ABS, kNumberOffset));
  for (const Rule& rule : kRules) {
    if (rule.number >= 0 && Allows(set, rule.promise)) AddRule(program, rule);
  }
  program.Add(Statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
}

int Refuse(int error) {
  errno = error;
  return -1;
}

// The promises pledged so far; nothing before the first pledge.
std::optional<std::uint64_t>& Held() {
  static std::optional<std::uint64_t> held;
  return held;
}

}  // namespace

// Refuses, as OpenBSD does, an unknown word (EINVAL) and a promise not held before
// (EPERM). POLYSUM_PLEDGE_REFUSE names one promise string to refuse with EPERM as well,
// so that the tests can show what the program does when the system says no.
int SystemPledge(const char* promises) {
  if (promises == nullptr) return 0;  // no change, as on OpenBSD
  const std::optional<std::uint64_t> wanted = ParsePromises(promises);
  if (!wanted) return Refuse(EINVAL);
  std::optional<std::uint64_t>& held = Held();
  if (held && (*wanted & ~*held) != 0) return Refuse(EPERM);
  const char* refused = std::getenv("POLYSUM_PLEDGE_REFUSE");
  if (refused != nullptr && std::string_view(refused) == promises) return Refuse(EPERM);
  FilterProgram program;
  MakeFilter(*wanted, program);
  const sock_fprog filter = program.Get();
  if (!held && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) return -1;
  held = *wanted;
  return 0;
}

}  // namespace polysum
