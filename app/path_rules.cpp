/*
 * Works out paths from argument zero, the environment and the file system, and reshapes them as
 * text. The start-up facts are gathered first and hold the directory that relative names are later
 * joined to, so the lookup of the running program does not depend on the working directory of that
 * later moment. The lookup yields the path as composed, with links unresolved and dots left in.
 * Failures come back as an empty optional, not as exceptions or messages. The cleaning functions
 * at the end work on characters alone and never ask the file system.
 */
#include "app/path_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/io.h"

namespace polysum {
namespace {

// The name under which `parent` lists the directory `child`, or nothing.
std::optional<std::string> NameInParent(int parent_fd, const struct stat& child) {
  // The directory stream takes over its descriptor and closes it, so it gets one of its own;
  // `parent_fd` stays open for the status calls below and for the caller.
  const int listing_fd = openat(parent_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return std::nullopt;
  const UniqueDir dir(fdopendir(listing_fd));
  if (!dir) {
    close(listing_fd);
    return std::nullopt;
  }
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat candidate {};
    // Entries are matched by status rather than by the serial number in the listing, which at a
    // mount point can be that of the directory underneath. Links are not followed, so a symbolic
    // link to `child` beside it does not match.
    if (fstatat(parent_fd, entry->d_name, &candidate, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(candidate, child)) {
      return std::string(name);
    }
  }
  return std::nullopt;
}

// Works the working directory out by walking up through "..", one directory
// descriptor at a time, so that no path longer than the system allows is ever formed.
std::optional<std::string> WalkUpWorkingDirectory() {
  UniqueFd current(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat current_stat {};
  if (!current.Valid() || fstat(current.Get(), &current_stat) != 0) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    UniqueFd parent(openat(current.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat parent_stat {};
    if (!parent.Valid() || fstat(parent.Get(), &parent_stat) != 0) return std::nullopt;
    if (SameFile(parent_stat, current_stat)) break;  // The root is its own parent.
    std::optional<std::string> name = NameInParent(parent.Get(), current_stat);
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
    // Closes the lower directory, so the walk holds few descriptors however deep it started.
    current = std::move(parent);
    current_stat = parent_stat;
  }
  std::string path;
  std::reverse(names.begin(), names.end());  // They were found from the bottom up.
  for (const std::string& name : names) path.append("/").append(name);
  // Starting in the root collects no names, which leaves `path` empty.
  return path.empty() ? "/" : path;
}

std::optional<std::string> SystemWorkingDirectory() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    switch (errno) {
      case EINTR:
        continue;
      case ENAMETOOLONG:
      case EINVAL:
      case ERANGE:
      case ENOMEM:
        // A path too long for the buffer ends here as `ERANGE`; the walk needs no buffer for the
        // whole path.
        return WalkUpWorkingDirectory();
      default:
        return std::nullopt;
    }
  }
}

enum class ExecutableCheck { kPasses, kNotExecutable, kQueryFailed };

// The status is that of a link's target, while callers keep the link's own path. Any one execute
// bit is enough, whoever it applies to.
ExecutableCheck CheckExecutable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return ExecutableCheck::kQueryFailed;
  const bool executable = S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
  return executable ? ExecutableCheck::kPasses : ExecutableCheck::kNotExecutable;
}

std::optional<std::string> PassingCandidate(std::string candidate) {
  if (CheckExecutable(candidate) != ExecutableCheck::kPasses) return std::nullopt;
  return candidate;
}

// Only a failed status query moves on to the next entry: a candidate that exists but does not pass
// ends the search with nothing.
std::optional<std::string> SearchPath(const std::string& name, const StartupFacts& facts,
                                      std::string_view path_variable) {
  if (path_variable.empty()) return std::nullopt;
  for (;;) {
    const std::size_t colon = path_variable.find(':');
    std::string entry(path_variable.substr(0, colon));
    // An empty entry means the start-up directory: with "/home/u" and the name "tool", PATH
    // ":/bin" first tries "/home/u/./tool". A trailing colon gives such an entry too, since
    // emptiness of the whole variable is tested only before the loop.
    if (entry.empty()) entry = ".";
    if (entry.front() != '/') {
      if (!facts.startup_directory) return std::nullopt;
      entry.insert(0, *facts.startup_directory + "/");
    }
    std::string candidate = entry.append("/").append(name);
    switch (CheckExecutable(candidate)) {
      case ExecutableCheck::kPasses:
        return candidate;
      case ExecutableCheck::kNotExecutable:
        return std::nullopt;
      case ExecutableCheck::kQueryFailed:
        break;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_variable.remove_prefix(colon + 1);
  }
}

}  // namespace

StartupFacts ReadStartupFacts(int argc, const char* const* argv) {
  StartupFacts facts;
  if (argc > 0 && argv[0] != nullptr) facts.argument_zero = argv[0];
  facts.startup_directory = WorkingDirectory();
  // An empty argument zero must be skipped, because `FinalComponent` would turn it into ".".
  if (facts.argument_zero && !facts.argument_zero->empty()) {
    facts.program_name = FinalComponent(*facts.argument_zero);
  }
  return facts;
}

std::optional<std::string> WorkingDirectory() {
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/') {
    struct stat dot {};
    if (stat(".", &dot) != 0) return std::nullopt;
    struct stat named {};
    // PWD is returned as spelled, so links in it survive, but only after both statuses agree; a
    // stale value falls through to the system's answer.
    if (stat(pwd, &named) == 0 && SameFile(dot, named)) return std::string(pwd);
  }
  return SystemWorkingDirectory();
}

std::optional<std::string> ExecutablePath(const StartupFacts& facts, const char* path_variable) {
  if (!facts.argument_zero || facts.argument_zero->empty()) return std::nullopt;
  const std::string& name = *facts.argument_zero;
  if (name.front() == '/') return PassingCandidate(name);
  // Any slash will do: rfind is a plain loop where find calls memchr, one more C library
  // function for the loader to bind at start.
  if (name.rfind('/') != std::string::npos) {
    if (!facts.startup_directory) return std::nullopt;
    return PassingCandidate(*facts.startup_directory + "/" + name);
  }
  return SearchPath(name, facts, path_variable == nullptr ? "" : path_variable);
}

std::optional<std::string> ExecutablePath() {
  return ExecutablePath(Startup(), std::getenv("PATH"));
}

std::string FinalComponent(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> elements;
  std::size_t leading_parents = 0;  // ".." elements a relative path keeps at its start.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view element = path.substr(0, slash);
    // The last element has no slash after it; `npos + 1` would wrap to 0, remove nothing and loop
    // forever.
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (element.empty() || element == ".") continue;
    if (element != "..") {
      // Elements up to `leading_parents` are kept ".." entries that a later ".." must not cancel.
      // "../../a/../b" keeps two, drops "a" and gives "../../b"; the rooted "/../a" ignores its
      // ".." and gives "/a".
      elements.push_back(element);
    } else if (elements.size() > leading_parents) {
      elements.pop_back();
    } else if (!rooted) {
      elements.push_back(element);
      ++leading_parents;
    }
  }
  std::string cleaned = rooted ? "/" : "";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) cleaned.push_back('/');
    cleaned.append(elements[i]);
  }
  return cleaned.empty() ? "." : cleaned;
}

std::optional<std::string> AbsolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return CleanPath(path);
  const std::optional<std::string> directory = WorkingDirectory();
  if (!directory) return std::nullopt;
  // An empty `path` gives the working directory itself, as cleaning drops the added slash.
  return CleanPath(*directory + "/" + std::string(path));
}

}  // namespace polysum
