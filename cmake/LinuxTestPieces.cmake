# Whether the tests' Linux-only pieces can be built: the fault shim, which calls the
# kernel directly (syscall) and is preloaded with LD_PRELOAD, and the
# cases that read /proc, write to /dev/full or run util-linux's unshare and setpriv. Sets
# POLYSUM_LINUX_TESTS_FOUND.
include(CheckCXXSourceCompiles)

check_cxx_source_compiles([[
  #include <dlfcn.h>
  #include <fcntl.h>
  #include <sys/syscall.h>
  #include <unistd.h>
  int main() {
    const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY);
    return static_cast<int>(fd) + (dlsym(RTLD_NEXT, "read") != nullptr);
  }
]] POLYSUM_HAVE_FAULT_SHIM_CALLS)

# /proc and /dev/full are the kernel's; the calls above could come from another system's
# compatibility headers.
if(POLYSUM_HAVE_FAULT_SHIM_CALLS AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(POLYSUM_LINUX_TESTS_FOUND ON)
else()
  set(POLYSUM_LINUX_TESTS_FOUND OFF)
endif()
