#include "base/io.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace polysum {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    // `Release` leaves -1 in `other`, so its destructor closes nothing and the descriptor keeps a
    // single owner.
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

void RestoreBrokenPipeSignal() {
  (void)std::signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // The default action alone is not enough: a blocked signal would stay pending instead of ending
  // the process.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) {
        // The signal was inherited ignored or blocked, or it would have ended us at the
        // write itself. Setting it right here rather than at start spares every run that
        // never meets a closed pipe four library calls.
        RestoreBrokenPipeSignal();
        (void)std::raise(SIGPIPE);
      }
      return errno;
    }
    // After 3 of 10 bytes are written, the next turn sends the other 7.
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::ptrdiff_t ReadSome(int fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace polysum
