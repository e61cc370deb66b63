#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace polysum {

/// Nested expansions (directory levels with a wildcard in their prefix) beyond which a
/// pattern counts as malformed.
inline constexpr std::size_t kNestedExpansionLimit = 10000;

/// How a pattern with wildcards is expanded: the directory to start from, then one name
/// pattern per directory level, outermost first. Views into the pattern, except a `base`
/// of ".".
struct ExpansionPlan {
  std::string_view base;
  std::vector<std::string_view> names;
};

/// The plan for `pattern`, which holds a wildcard; nothing when the pattern needs
/// `kNestedExpansionLimit` nested expansions or more. Does not check the name patterns.
std::optional<ExpansionPlan> PlanExpansion(std::string_view pattern);

/// Appends the paths `pattern` expands to, in the order found: nothing for a malformed
/// pattern or one that matches nothing; the pattern itself, uncleaned, when it has no
/// wildcard and names something; otherwise cleaned paths of matching directory entries.
void ExpandPattern(std::string_view pattern, std::vector<std::string>& paths);

/// All paths that `operands` expand to, sorted byte-wise as unsigned bytes, each once.
std::vector<std::string> GetFileList(std::span<const std::string> operands);

}  // namespace polysum
