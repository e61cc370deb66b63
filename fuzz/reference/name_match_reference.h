#pragma once

// Name matching written straight from its rules: a recursive matcher that tries every
// way a star can end, remembering the positions it has judged so that hostile patterns
// stay cheap. Slow, but easy to check by eye.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reference/utf8_reference.h"

namespace polysum::fuzz {

enum class ReferenceMatch { kMatch, kNoMatch, kMalformed };

class ReferenceMatcher {
 public:
  ReferenceMatcher(std::string_view pattern, std::string_view name)
      : pattern_(pattern), name_(name), memo_((pattern.size() + 1) * (name.size() + 1), 0) {}

  ReferenceMatch Run() {
    if (!WellFormed()) return ReferenceMatch::kMalformed;
    return Match(0, 0) ? ReferenceMatch::kMatch : ReferenceMatch::kNoMatch;
  }

 private:
  struct Class {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    std::size_t end = 0;  // Just past the closing bracket.
  };

  // A class member at `at`: a character, escaped or not, that is neither "-" nor "]".
  std::optional<char32_t> Member(std::size_t& at) const {
    if (at >= pattern_.size() || pattern_[at] == '-' || pattern_[at] == ']') return {};
    if (pattern_[at] == '\\' && ++at == pattern_.size()) return {};
    const ReferenceRune rune = ReferenceDecode(pattern_.substr(at));
    if (!rune.valid) return {};
    at += rune.length;
    return rune.value;
  }

  // The class that opens at `at`, or nothing when it is malformed.
  [[nodiscard]] std::optional<Class> ParseClass(std::size_t at) const {
    Class parsed;
    ++at;
    if (at < pattern_.size() && pattern_[at] == '^') {
      parsed.negated = true;
      ++at;
    }
    while (at >= pattern_.size() || pattern_[at] != ']' || parsed.ranges.empty()) {
      const std::optional<char32_t> low = Member(at);
      if (!low) return {};
      std::optional<char32_t> high = low;
      if (at < pattern_.size() && pattern_[at] == '-') high = Member(++at);
      if (!high) return {};
      parsed.ranges.emplace_back(*low, *high);
    }
    parsed.end = at + 1;
    return parsed;
  }

  [[nodiscard]] bool WellFormed() const {
    for (std::size_t at = 0; at < pattern_.size();) {
      if (pattern_[at] == '[') {
        const std::optional<Class> parsed = ParseClass(at);
        if (!parsed) return false;
        at = parsed->end;
      } else {
        at += pattern_[at] == '\\' ? 2 : 1;
        if (at > pattern_.size()) return false;
      }
    }
    return true;
  }

  // The character of the name at `at`, as a class sees it, and its length.
  [[nodiscard]] ReferenceRune Character(std::size_t at) const {
    ReferenceRune rune = ReferenceDecode(name_.substr(at));
    if (!rune.valid) rune = {0xFFFD, 1, false, false};
    return rune;
  }

  bool Match(std::size_t p, std::size_t n) {
    if (p == pattern_.size()) return n == name_.size();
    char& known = memo_[p * (name_.size() + 1) + n];
    if (known == 0) known = MatchUncached(p, n) ? 1 : 2;
    return known == 1;
  }

  bool MatchUncached(std::size_t p, std::size_t n) {
    const bool more = n < name_.size();
    switch (pattern_[p]) {
      case '*':
        return Match(p + 1, n) || (more && name_[n] != '/' && Match(p, n + 1));
      case '?':
        return more && name_[n] != '/' && Match(p + 1, n + Character(n).length);
      case '[': {
        if (!more) return false;
        const Class parsed = *ParseClass(p);
        const ReferenceRune rune = Character(n);
        bool inside = false;
        for (const auto& [low, high] : parsed.ranges)
          inside |= low <= rune.value && rune.value <= high;
        return inside != parsed.negated && Match(parsed.end, n + rune.length);
      }
      case '\\':
        return more && name_[n] == pattern_[p + 1] && Match(p + 2, n + 1);
      default:
        return more && name_[n] == pattern_[p] && Match(p + 1, n + 1);
    }
  }

  std::string_view pattern_;
  std::string_view name_;
  std::vector<char> memo_;  // 0 unknown, 1 matches, 2 does not.
};

inline ReferenceMatch ReferenceMatchName(std::string_view pattern, std::string_view name) {
  return ReferenceMatcher(pattern, name).Run();
}

/// Whether `c` is one of the characters that make a pattern more than a literal.
inline bool IsWildcardCharacter(char c) {
  return c == '*' || c == '?' || c == '[' || c == '\\';
}

inline bool ReferenceHasWildcard(std::string_view pattern) {
  return std::any_of(pattern.begin(), pattern.end(), IsWildcardCharacter);
}

}  // namespace polysum::fuzz
