#include "digest/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "app/path_rules.h"
#include "base/io.h"
#include "digest/name_match.h"

namespace polysum {
namespace {

// What stands before an entry's name in the entry's cleaned path. A listed name is one
// plain element (no "/", never "." or ".."), so cleaning "directory/name" is cleaning the
// directory once and appending the name.
std::string CleanedPrefix(const char* directory) {
  std::string prefix = CleanPath(directory);
  if (prefix == ".") return "";
  if (prefix.back() != '/') prefix.push_back('/');
  return prefix;
}

// Appends, in the order the directory lists them, the cleaned path of every entry of
// `directory` whose name `pattern` matches. A directory that cannot be reached or listed
// contributes nothing; a listing error keeps the names read before it.
void SearchDirectory(const char* directory, const NamePattern& pattern, PathList& paths) {
  struct stat status {};
  if (stat(directory, &status) != 0 || !S_ISDIR(status.st_mode)) return;
  const UniqueDir stream(opendir(directory));
  if (!stream) return;
  std::string joined = CleanedPrefix(directory);
  const std::size_t prefix = joined.size();
  while (const dirent* entry = readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !pattern.Matches(name)) continue;
    joined.resize(prefix);
    joined += name;
    paths.Add(joined);
  }
}

// Every name pattern of the plan, compiled; nothing when one of them is malformed.
std::optional<std::vector<NamePattern>> CompileLevels(const ExpansionPlan& plan) {
  std::vector<NamePattern> levels;
  levels.reserve(plan.names.size());
  for (const std::string_view name : plan.names) {
    std::optional<NamePattern> compiled = NamePattern::Compile(name);
    if (!compiled) return std::nullopt;
    levels.push_back(std::move(*compiled));
  }
  return levels;
}

}  // namespace

std::optional<ExpansionPlan> PlanExpansion(std::string_view pattern) {
  // Every directory part is a prefix of the pattern, so it holds a wildcard exactly when
  // it reaches past the first one.
  const std::size_t first_wildcard = pattern.find_first_of(kWildcardCharacters);
  ExpansionPlan plan;
  std::string_view current = pattern;
  for (std::size_t nested = 0;; ++nested) {
    if (nested == kNestedExpansionLimit) return std::nullopt;
    const std::size_t slash = current.rfind('/');
    if (slash == std::string_view::npos) {
      plan.names.push_back(current);
      plan.base = ".";
      break;
    }
    plan.names.push_back(current.substr(slash + 1));
    // The directory part loses its one trailing "/", unless it is the root.
    const std::string_view directory = current.substr(0, slash == 0 ? 1 : slash);
    if (directory.size() <= first_wildcard) {
      plan.base = directory;
      break;
    }
    current = directory;
  }
  std::reverse(plan.names.begin(), plan.names.end());
  return plan;
}

void PathList::Add(std::string_view path) {
  offsets_.push_back(bytes_.size());
  bytes_.insert(bytes_.end(), path.begin(), path.end());
  bytes_.push_back('\0');
}

void PathList::Clear() {
  bytes_.clear();
  offsets_.clear();
}

void PathList::SortUnique() {
  // strcmp compares as unsigned bytes, and the NUL that ends a prefix sorts it first.
  const auto less = [this](std::size_t a, std::size_t b) {
    return std::strcmp(bytes_.data() + a, bytes_.data() + b) < 0;
  };
  const auto same = [this](std::size_t a, std::size_t b) {
    return std::strcmp(bytes_.data() + a, bytes_.data() + b) == 0;
  };
  std::sort(offsets_.begin(), offsets_.end(), less);
  offsets_.erase(std::unique(offsets_.begin(), offsets_.end(), same), offsets_.end());
}

void ExpandPattern(std::string_view pattern, PathList& paths) {
  // No file name holds a NUL byte, and the system calls would stop at it.
  if (pattern.find('\0') != std::string_view::npos) return;
  if (!NamePattern::Compile(pattern)) return;
  if (!HasWildcard(pattern)) {
    const std::string path(pattern);
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) paths.Add(path);
    return;
  }
  const std::optional<ExpansionPlan> plan = PlanExpansion(pattern);
  if (!plan) return;
  const std::optional<std::vector<NamePattern>> levels = CompileLevels(*plan);
  if (!levels) return;
  // Level by level rather than by recursion, so that deep patterns cost no stack. The
  // last level's matches go straight into `paths`: with a million of them, a copy counts.
  PathList found;
  PathList next;
  found.Add(plan->base);
  for (std::size_t depth = 0; depth < levels->size(); ++depth) {
    const bool last = depth + 1 == levels->size();
    next.Clear();
    for (std::size_t i = 0; i < found.size(); ++i) {
      SearchDirectory(found.c_str(i), (*levels)[depth], last ? paths : next);
    }
    std::swap(found, next);
    if (found.empty()) return;
  }
}

PathList GetFileList(std::span<const std::string> operands) {
  PathList paths;
  for (const std::string& operand : operands) ExpandPattern(operand, paths);
  paths.SortUnique();
  return paths;
}

}  // namespace polysum
