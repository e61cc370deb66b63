// Pattern expansion over a small fixed tree made in a temporary directory. The input is
// up to four patterns, separated by NUL bytes, each taken relative to the tree. What
// GetFileList lists must exist, must come out sorted byte-wise with no repeats, and must
// be exactly what expanding each pattern level by level with a naive matcher and a
// plain directory walk gives.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "digest/file_list.h"
#include "fuzz/reference/clean_path_reference.h"
#include "fuzz/reference/name_match_reference.h"

namespace {

namespace fs = std::filesystem;
using polysum::fuzz::IsWildcardCharacter;
using polysum::fuzz::ReferenceClean;
using polysum::fuzz::ReferenceHasWildcard;
using polysum::fuzz::ReferenceMatch;
using polysum::fuzz::ReferenceMatchName;

// The tree lives three levels down, so that patterns may climb out of it with up to three
// ".." and still stay inside the temporary directory.
constexpr std::string_view kTreeDepth = "u/v/w";
constexpr int kMaxClimb = 3;
constexpr std::string_view kDirectories[] = {"sub", "sub/deeper", "other", "other/[x]"};
constexpr std::string_view kFiles[] = {
    "a",        "ab",     "b.txt", ".hidden",      "x1",          "x[1]",
    "\xC3\xA9", "\xFF",   "a b",   "star*",        "back\\slash", "q?",
    "sub/c.c",  "sub/.d", "sub/a", "sub/deeper/z", "other/c.c",   "other/[x]/y"};
struct Link {
  std::string_view name;
  std::string_view target;
};
// Links lead only to directories of the same depth: lexical cleaning of "link/.." must
// name what the system reaches, or a listed path need not exist.
constexpr Link kLinks[] = {{"link", "sub"}, {"dangling", "missing"}};

// The temporary directory and its tree, removed when the process exits normally.
class Tree {
 public:
  Tree() {
    std::string root_template = (fs::temp_directory_path() / "polysum-expansion-XXXXXX").string();
    if (mkdtemp(root_template.data()) == nullptr) std::abort();
    root_ = root_template;
    const fs::path tree = root_ / kTreeDepth;
    fs::create_directories(tree);
    for (const std::string_view directory : kDirectories) fs::create_directories(tree / directory);
    for (const std::string_view file : kFiles) std::ofstream(tree / file) << file;
    for (const Link& link : kLinks) fs::create_symlink(link.target, tree / link.name);
    prefix_ = tree.string() + "/";
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  /// What every pattern is appended to.
  [[nodiscard]] const std::string& prefix() const { return prefix_; }

 private:
  fs::path root_;
  std::string prefix_;
};

// The starting directory and the name pattern of each level, split at the first element
// that holds a wildcard.
struct Levels {
  std::string base;
  std::vector<std::string_view> names;
};

Levels SplitLevels(std::string_view pattern) {
  std::size_t start = 0;  // Where the element holding the first wildcard starts.
  for (std::size_t at = 0; at < pattern.size() && !IsWildcardCharacter(pattern[at]); ++at) {
    if (pattern[at] == '/') start = at + 1;
  }
  Levels levels;
  std::string_view base = pattern.substr(0, start);
  if (base.size() > 1) base.remove_suffix(1);
  levels.base = base.empty() ? "." : std::string(base);
  for (std::string_view rest = pattern.substr(start);;) {
    const std::size_t slash = rest.find('/');
    levels.names.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return levels;
}

bool Matches(std::string_view pattern, std::string_view name) {
  return ReferenceMatchName(pattern, name) == ReferenceMatch::kMatch;
}

std::vector<std::string> ExpectedPaths(std::string_view pattern) {
  if (ReferenceMatchName(pattern, "") == ReferenceMatch::kMalformed) return {};
  if (!ReferenceHasWildcard(pattern)) {
    struct stat status {};
    if (lstat(std::string(pattern).c_str(), &status) != 0) return {};
    return {std::string(pattern)};
  }
  const Levels levels = SplitLevels(pattern);
  for (const std::string_view name : levels.names) {
    if (ReferenceMatchName(name, "") == ReferenceMatch::kMalformed) return {};
  }
  // The base is searched as written; each level's results are cleaned, and those are what
  // the next level searches.
  std::vector<std::string> found = {levels.base};
  for (const std::string_view level : levels.names) {
    std::vector<std::string> next;
    for (const std::string& directory : found) {
      std::error_code error;
      if (!fs::is_directory(directory, error)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!Matches(level, name)) continue;
        std::string joined = directory;
        joined.append("/").append(name);
        next.push_back(ReferenceClean(joined));
      }
    }
    found = std::move(next);
  }
  return found;
}

// Whether `a` sorts before `b`, byte by byte as unsigned values, a prefix first.
bool Before(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order < 0 || (order == 0 && a.size() < b.size());
}

int Climbs(std::string_view piece) {
  int climbs = 0;
  for (std::size_t at = piece.find(".."); at != std::string_view::npos;
       at = piece.find("..", at + 1)) {
    ++climbs;
  }
  return climbs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree tree;
  if (size > 256) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> operands;
  while (!input.empty() && operands.size() < 4) {
    const std::size_t nul = input.find('\0');
    const std::string_view piece = input.substr(0, nul);
    if (Climbs(piece) > kMaxClimb) return 0;
    operands.push_back(tree.prefix() + std::string(piece));
    input.remove_prefix(nul == std::string_view::npos ? input.size() : nul + 1);
  }
  const polysum::PathList paths = polysum::GetFileList(operands);
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < paths.size(); ++i) listed.emplace_back(paths.c_str(i));

  std::set<std::string, decltype(&Before)> expected(&Before);
  for (const std::string& operand : operands) {
    for (std::string& path : ExpectedPaths(operand)) expected.insert(std::move(path));
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    struct stat status {};
    if (lstat(listed[i].c_str(), &status) != 0) std::abort();
    if (i > 0 && !Before(listed[i - 1], listed[i])) std::abort();
  }
  if (!std::equal(listed.begin(), listed.end(), expected.begin(), expected.end())) std::abort();
  return 0;
}
