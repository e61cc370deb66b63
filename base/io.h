#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace polysum {

/// The bytes every read of a file asks for: files and the program's own image are read
/// through one buffer of this size.
inline constexpr std::size_t kReadSize = 8192;

/// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  [[nodiscard]] int Get() const { return fd_; }
  [[nodiscard]] bool Valid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
/// Owns one open directory stream.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

/// Whether two statuses are of one file: the same device and the same file serial number.
/// Serial numbers alone repeat across file systems (the root of each ext4 one is 2).
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Restores the default action of the broken-pipe signal and unblocks it, so that
/// writing to a closed pipe ends the process even when the signal was inherited ignored.
void RestoreBrokenPipeSignal();

/// Writes all of `data` to `fd` in as few calls as the kernel allows, retrying
/// interruptions and partial writes. A closed pipe ends the process by the
/// broken-pipe signal. Returns the errno of any other failure, or 0.
int WriteAll(int fd, std::string_view data);

/// Reads up to `buffer.size()` bytes, retrying interruptions. Returns the byte
/// count (0 at end of file) or -1 with errno set.
std::ptrdiff_t ReadSome(int fd, std::span<char> buffer);

}  // namespace polysum
