// Linux names the running program in /proc/self/exe. Anyone may stage a /proc in a mount
// namespace of their own: a memory file system holding a link named self/exe, or a
// directory mounted over their process's own one (or over its exe link) in the kernel's
// procfs. So the word is taken only from a procfs, along a path that crosses no mount.
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>

#include "install/kernel_named_program.h"

namespace polysum {
namespace {

// Opens `path` below the directory `dir`, failing where the way there, the final name
// included, crosses into another mount.
UniqueFd OpenWithinMount(int dir, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_NO_XDEV;
  return UniqueFd(static_cast<int>(syscall(SYS_openat2, dir, path, &how, sizeof(how))));
}

bool IsProcFileSystem(int fd) {
  struct statfs info {};
  return fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// Whether "exe" in the process directory `process` is the kernel's own link, with
// nothing mounted over it.
bool LinkUncovered(int process) {
  return OpenWithinMount(process, "exe", O_PATH | O_NOFOLLOW | O_CLOEXEC).Valid();
}

}  // namespace

std::optional<KernelNamedProgram> NameRunningProgram() {
  const UniqueFd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc.Valid() || !IsProcFileSystem(proc.Get())) return std::nullopt;
  // The kernel resolves "self" to this process; held, a mount made over it later is
  // not on the way.
  const UniqueFd process = OpenWithinMount(proc.Get(), "self", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (!process.Valid() || !LinkUncovered(process.Get())) return std::nullopt;
  KernelNamedProgram named;
  named.file = UniqueFd(openat(process.Get(), "exe", O_RDONLY | O_CLOEXEC));
  const bool known = named.file.Valid() ? fstat(named.file.Get(), &named.status) == 0
                                        : fstatat(process.Get(), "exe", &named.status, 0) == 0;
  // The call that follows the link cannot also refuse a mount over it, so the link is
  // looked at on both sides of it: only a mount made and removed again in between, by
  // another process in this mount namespace, would go unseen.
  if (!known || !LinkUncovered(process.Get())) return std::nullopt;
  return named;
}

}  // namespace polysum
