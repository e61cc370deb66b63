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
// contributes nothing; a listing error keeps the names read before it. No status query
// comes first, which saves a call per folder: opendir follows symbolic links as the query
// would, and fails on anything but a directory (the C libraries open with O_DIRECTORY, so
// a named pipe or a device is never opened).
void SearchDirectory(const char* directory, const NamePattern& pattern, PathList& paths) {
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

// Appends the paths `pattern` expands to: nothing for a malformed pattern or one that
// matches nothing; the pattern itself, uncleaned, when it has no wildcard and names
// something; otherwise cleaned paths of matching directory entries, in the order the
// directories list them.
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

PathList::Entry::Entry(std::size_t offset) {
  std::memcpy(offset_words.data(), &offset, sizeof offset);
}

std::size_t PathList::Entry::Offset() const {
  std::size_t offset = 0;
  std::memcpy(&offset, offset_words.data(), sizeof offset);
  return offset;
}

void PathList::Add(std::string_view path) {
  entries_.emplace_back(bytes_.size());
  bytes_.insert(bytes_.end(), path.begin(), path.end());
  bytes_.push_back('\0');
}

void PathList::Clear() {
  bytes_.clear();
  entries_.clear();
}

// The bytes that every path begins with (paths from one folder share its name and more):
// keys taken after them tell paths apart.
std::size_t PathList::CommonPrefixLength() const {
  if (entries_.empty()) return 0;
  const std::string_view first = c_str(0);
  std::size_t common = first.size();
  for (std::size_t i = 1; i < entries_.size() && common > 0; ++i) {
    const char* path = c_str(i);
    std::size_t same = 0;
    while (same < common && path[same] == first[same]) ++same;
    common = same;
  }
  return common;
}

// The four bytes from `depth` on, where none before it is the path's end, as unsigned
// bytes in big-endian order, so that numbers compare as the bytes do; the end and what
// follows count as 0, so that a prefix sorts first.
std::uint32_t PathList::KeyAt(const Entry& entry, std::size_t depth) const {
  const char* byte = bytes_.data() + entry.Offset() + depth;
  std::uint32_t key = 0;
  for (int i = 0; i < 4; ++i) {
    key = key << 8 | static_cast<unsigned char>(*byte);
    if (*byte != '\0') ++byte;
  }
  return key;
}

// Sorts entries [begin, end), equal before `depth`, by the rest of their paths, and marks
// each repeat of the path before it as such.
void PathList::SortByFullPath(std::size_t begin, std::size_t end, std::size_t depth) {
  const auto rest = [this, depth](const Entry& entry) {
    return bytes_.data() + entry.Offset() + depth;
  };
  const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(end);
  // strcmp compares as unsigned bytes, and the NUL that ends a prefix sorts it first.
  std::sort(first, last,
            [&rest](const Entry& a, const Entry& b) { return std::strcmp(rest(a), rest(b)) < 0; });
  first->key = kKept;
  for (auto entry = first + 1; entry != last; ++entry) {
    entry->key = std::strcmp(rest(entry[-1]), rest(*entry)) == 0 ? kRepeat : kKept;
  }
}

void PathList::SortUnique() {
  // Sorting offsets by the paths they lead to compares bytes at scattered places of the
  // block, a cache miss each. Instead the entries are sorted by four bytes kept beside
  // each offset; each run that agrees in them is sorted again by the next four, and so
  // on, with a look at the block once per entry and round. Runs too short for that are
  // sorted by their whole paths. Pending runs are kept on a stack, not by recursion, so
  // that paths agreeing in thousands of bytes cost no call stack. Once an entry's place
  // is final its key says whether it repeats the path before it.
  constexpr std::size_t kShortRun = 32;
  struct Run {
    std::size_t begin;
    std::size_t end;
    std::size_t depth;  // how many bytes the run's paths agree in, none of them their end
  };
  std::vector<Run> pending;
  if (!entries_.empty()) pending.push_back({0, entries_.size(), CommonPrefixLength()});
  const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  while (!pending.empty()) {
    const Run run = pending.back();
    pending.pop_back();
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(run.begin);
    const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(run.end);
    for (auto entry = first; entry != last; ++entry) entry->key = KeyAt(*entry, run.depth);
    std::sort(first, last, by_key);
    for (std::size_t begin = run.begin; begin < run.end;) {
      std::size_t end = begin + 1;
      while (end < run.end && entries_[end].key == entries_[begin].key) ++end;
      // A key that holds the end of its paths leaves nothing to tell them apart by: they
      // are one path, repeated.
      const bool ended = (entries_[begin].key & 0xffU) == 0;
      if (end - begin == 1 || ended) {
        entries_[begin].key = kKept;
        for (std::size_t i = begin + 1; i < end; ++i) entries_[i].key = kRepeat;
      } else if (end - begin < kShortRun) {
        SortByFullPath(begin, end, run.depth + 4);
      } else {
        pending.push_back({begin, end, run.depth + 4});
      }
      begin = end;
    }
  }
  std::erase_if(entries_, [](const Entry& entry) { return entry.key == kRepeat; });
}

PathList GetFileList(std::span<const std::string> operands) {
  PathList paths;
  for (const std::string& operand : operands) ExpandPattern(operand, paths);
  paths.SortUnique();
  return paths;
}

}  // namespace polysum
