#include "digest/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "app/path_rules.h"
#include "base/io.h"
#include "digest/name_match.h"

namespace polysum {
namespace {

// Appends, in byte-wise order of the names, the cleaned path of every entry of
// `directory` whose name `pattern` matches. A directory that cannot be reached or listed
// contributes nothing; a listing error keeps the names read before it.
void SearchDirectory(const std::string& directory, const NamePattern& pattern,
                     std::vector<std::string>& paths) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  const UniqueDir stream(opendir(directory.c_str()));
  if (!stream) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (pattern.Matches(name)) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string joined = directory + "/";
  for (const std::string& name : names) {
    joined.resize(directory.size() + 1);
    joined += name;
    paths.push_back(CleanPath(joined));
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

void ExpandPattern(std::string_view pattern, std::vector<std::string>& paths) {
  // No file name holds a NUL byte, and the system calls would stop at it.
  if (pattern.find('\0') != std::string_view::npos) return;
  if (!NamePattern::Compile(pattern)) return;
  if (!HasWildcard(pattern)) {
    const std::string path(pattern);
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) paths.push_back(path);
    return;
  }
  const std::optional<ExpansionPlan> plan = PlanExpansion(pattern);
  if (!plan) return;
  const std::optional<std::vector<NamePattern>> levels = CompileLevels(*plan);
  if (!levels) return;
  // Level by level rather than by recursion, so that deep patterns cost no stack.
  std::vector<std::string> found{std::string(plan->base)};
  for (const NamePattern& level : *levels) {
    std::vector<std::string> next;
    for (const std::string& directory : found) SearchDirectory(directory, level, next);
    found = std::move(next);
    if (found.empty()) return;
  }
  std::move(found.begin(), found.end(), std::back_inserter(paths));
}

std::vector<std::string> GetFileList(std::span<const std::string> operands) {
  std::vector<std::string> paths;
  for (const std::string& operand : operands) ExpandPattern(operand, paths);
  // std::string compares its bytes as unsigned values, and a prefix first.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace polysum
