#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

/// Paths in one block of bytes, each ended by a NUL byte (which no path holds), with the
/// offset of each and four bytes to sort by: a million paths cost a few bytes each beyond
/// their own.
class PathList {
 public:
  void Add(std::string_view path);
  void Clear();
  /// Sorts the paths byte-wise as unsigned bytes, a prefix first, and drops repeats.
  void SortUnique();

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  /// The path at `index`, ended by a NUL byte.
  [[nodiscard]] const char* c_str(std::size_t index) const {
    return bytes_.data() + entries_[index].Offset();
  }

 private:
  /// A path's offset, and four of its bytes as a big-endian number, which orders paths
  /// that agree before them without a look at the block. The offset is kept in 32-bit
  /// words so that an entry takes 12 bytes on 64-bit systems, not 16.
  struct Entry {
    std::uint32_t key = 0;
    std::array<std::uint32_t, sizeof(std::size_t) / sizeof(std::uint32_t)> offset_words{};

    explicit Entry(std::size_t offset);
    [[nodiscard]] std::size_t Offset() const;
  };

  /// Keys once the sort is done: whether the entry repeats the path before it.
  static constexpr std::uint32_t kKept = 0;
  static constexpr std::uint32_t kRepeat = 1;

  [[nodiscard]] std::size_t CommonPrefixLength() const;
  [[nodiscard]] std::uint32_t KeyAt(const Entry& entry, std::size_t depth) const;
  void SortByFullPath(std::size_t begin, std::size_t end, std::size_t depth);

  std::vector<char> bytes_;
  std::vector<Entry> entries_;
};

/// All paths that `operands` expand to, sorted byte-wise as unsigned bytes, each once.
PathList GetFileList(std::span<const std::string> operands);

}  // namespace polysum
