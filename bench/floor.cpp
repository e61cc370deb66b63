// polysum_floor: the least work that printing the SHA-256 digest of every file a simple
// pattern names can take, the yardstick of the many-files benchmarks. It lists the
// folders, sorts the paths byte-wise, and for each file opens it, reads it 8192 bytes at
// a time, closes it and prints "HEX  PATH\n" in one write, as polysum must; it does
// nothing polysum may leave out. It shares no code with polysum, so that a slow-down
// there cannot hide in the yardstick as well.
//
// Usage: polysum_floor PATTERN
// PATTERN is a directory, written as polysum prints paths (no "./", "//" or trailing
// "/"), then one or more levels of the form PREFIX* ("many/*", "spread/d*/*"): each level
// is every entry of the folders found so far whose name starts with PREFIX.
//
// The digests come from libcrypto's own SHA-256 functions, deprecated in OpenSSL 3 in
// favour of the provider interface, whose start-up would weigh on the figures.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <dirent.h>
#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kReadSize = 8192;
constexpr std::string_view kUsage = "usage: polysum_floor 'DIR/PREFIX*[/PREFIX*...]'\n";

/// Closes a descriptor when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  [[nodiscard]] int Get() const { return fd_; }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

/// Writes all of `data` to `fd`, retrying interruptions and partial writes; false on
/// failure. A closed pipe ends the process by its signal.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

/// Reads up to `buffer.size()` bytes, retrying interruptions: the count, or -1.
ssize_t ReadSome(int fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got >= 0 || errno != EINTR) return got;
  }
}

/// Paths in one block of bytes, each ended by a NUL byte: a million paths cost four
/// bytes each beyond their own.
class PathList {
 public:
  /// Adds `prefix` followed by `name`.
  void Add(std::string_view prefix, std::string_view name) {
    offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    bytes_.insert(bytes_.end(), prefix.begin(), prefix.end());
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back('\0');
  }
  /// Sorts byte-wise as unsigned bytes, a prefix first. Entries of distinct folders make
  /// distinct paths, so there are no repeats to drop.
  void Sort() {
    std::sort(offsets_.begin(), offsets_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return std::strcmp(bytes_.data() + a, bytes_.data() + b) < 0;
    });
  }
  [[nodiscard]] bool Full() const { return bytes_.size() > kMaxBytes; }
  [[nodiscard]] std::size_t size() const { return offsets_.size(); }
  [[nodiscard]] const char* c_str(std::size_t index) const {
    return bytes_.data() + offsets_[index];
  }

  /// Keeps every offset within 32 bits even after one more path.
  static constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max() / 2;

 private:
  std::vector<char> bytes_;
  std::vector<std::uint32_t> offsets_;
};

/// What a pattern asks for: the folder to start from and the name prefix of each level.
struct Plan {
  std::string base;
  std::vector<std::string_view> prefixes;
};

/// The plan for `pattern`, or nothing when it is not of the form the usage names.
std::optional<Plan> ParsePattern(std::string_view pattern) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return std::nullopt;
  const std::size_t slash = pattern.rfind('/', star);
  Plan plan;
  if (slash == std::string_view::npos) {
    plan.base = ".";
  } else {
    plan.base = pattern.substr(0, slash == 0 ? 1 : slash);
  }
  std::string_view levels = pattern.substr(slash == std::string_view::npos ? 0 : slash + 1);
  for (;;) {
    const std::string_view level = levels.substr(0, levels.find('/'));
    if (level.empty() || level.back() != '*') return std::nullopt;
    plan.prefixes.push_back(level.substr(0, level.size() - 1));
    if (level.size() == levels.size()) break;
    levels.remove_prefix(level.size() + 1);
  }
  // Other wildcards would need matching that polysum does and this does not.
  for (const std::string_view prefix : plan.prefixes) {
    if (prefix.find_first_of("*?[\\") != std::string_view::npos) return std::nullopt;
  }
  if (plan.base.find_first_of("?[\\") != std::string::npos) return std::nullopt;
  return plan;
}

/// What stands before an entry's name in its path, as polysum prints it.
std::string EntryPrefix(const char* folder) {
  const std::string_view path = folder;
  if (path == ".") return "";
  if (path.back() == '/') return std::string(path);
  return std::string(path) + '/';
}

/// Adds the path of every entry of `folder` whose name starts with `prefix`, until `found`
/// is full. A folder that cannot be listed, such as a file matched at an earlier level,
/// adds nothing.
void ListFolder(const char* folder, std::string_view prefix, PathList& found) {
  const UniqueDir stream(opendir(folder));
  if (!stream) return;
  const std::string entry_prefix = EntryPrefix(folder);
  while (const dirent* entry = readdir(stream.get())) {
    if (found.Full()) return;
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !name.starts_with(prefix)) continue;
    found.Add(entry_prefix, name);
  }
}

/// Every path the plan names, level by level; nothing when there are too many.
std::optional<PathList> CollectPaths(const Plan& plan) {
  PathList found;
  found.Add(plan.base, "");
  for (const std::string_view prefix : plan.prefixes) {
    PathList next;
    for (std::size_t i = 0; i < found.size(); ++i) {
      ListFolder(found.c_str(i), prefix, next);
      if (next.Full()) return std::nullopt;
    }
    found = std::move(next);
  }
  found.Sort();
  return found;
}

/// Digests the open file `fd`: 8192 bytes at a time, until a short read brings the count
/// to the size the status query gave after the first read, or until the end. The first
/// read comes first so that an empty file needs no query. False, with errno set, on a
/// read or query failure.
bool DigestFile(int fd, std::span<char> buffer, SHA256_CTX& context) {
  ssize_t got = ReadSome(fd, buffer);
  if (got <= 0) return got == 0;
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  const std::uint64_t size = S_ISREG(status.st_mode) && status.st_size > 0
                                 ? static_cast<std::uint64_t>(status.st_size)
                                 : 0;
  std::uint64_t total = 0;
  for (;;) {
    const auto count = static_cast<std::size_t>(got);
    SHA256_Update(&context, buffer.data(), count);
    total += count;
    if (count < buffer.size() && total == size) return true;
    got = ReadSome(fd, buffer);
    if (got <= 0) return got == 0;
  }
}

using Sha256Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

/// "HEX  PATH\n" into `line`, which keeps its capacity from file to file.
void FormatLine(const Sha256Digest& digest, const char* path, std::string& line) {
  constexpr std::string_view kHex = "0123456789abcdef";
  line.clear();
  for (const unsigned char byte : digest) {
    line += kHex[byte >> 4U];
    line += kHex[byte & 0xFU];
  }
  line += "  ";
  line += path;
  line += '\n';
}

/// What became of one path: its digest, nothing when it is skipped as polysum skips it (it
/// cannot be opened, or it is a folder), or the errno of a failed read.
struct PathOutcome {
  std::optional<Sha256Digest> digest;
  int error = 0;
};

/// Opens, reads and closes `path`.
PathOutcome DigestPath(const char* path, std::span<char> buffer) {
  const UniqueFd file(open(path, O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return {};
  SHA256_CTX context;
  SHA256_Init(&context);
  if (!DigestFile(file.Get(), buffer, context)) {
    return {.digest = std::nullopt, .error = errno == EISDIR ? 0 : errno};
  }
  Sha256Digest digest{};
  SHA256_Final(digest.data(), &context);
  return {.digest = digest, .error = 0};
}

/// Prints the line of each path. Returns the exit status: 1 after a read or write
/// failure.
int PrintDigests(const PathList& paths) {
  std::array<char, kReadSize> buffer{};
  std::string line;
  int status = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PathOutcome outcome = DigestPath(paths.c_str(i), buffer);
    if (outcome.error != 0) {
      WriteAll(STDERR_FILENO, std::string("polysum_floor: ") + paths.c_str(i) + ": " +
                                  std::strerror(outcome.error) + "\n");
      status = 1;
    }
    if (!outcome.digest) continue;
    FormatLine(*outcome.digest, paths.c_str(i), line);
    if (!WriteAll(STDOUT_FILENO, line)) {
      WriteAll(STDERR_FILENO, std::string("polysum_floor: write: ") + std::strerror(errno) + "\n");
      return 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Plan> plan = argc == 2 ? ParsePattern(argv[1]) : std::nullopt;
  if (!plan) {
    WriteAll(STDERR_FILENO, kUsage);
    return 2;
  }
  try {
    const std::optional<PathList> paths = CollectPaths(*plan);
    if (!paths) {
      WriteAll(STDERR_FILENO, "polysum_floor: too many paths\n");
      return 2;
    }
    return PrintDigests(*paths);
  } catch (const std::bad_alloc&) {
    WriteAll(STDERR_FILENO, "polysum_floor: out of memory\n");
    return 1;
  }
}
