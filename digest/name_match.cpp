#include "digest/name_match.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace polysum {
namespace {

// One member character of a class, escaped or not, advancing `position` past it; nothing
// when no character can stand there.
std::optional<char32_t> ClassCharacter(std::string_view pattern, std::size_t& position) {
  if (position >= pattern.size()) return std::nullopt;
  const char first = pattern[position];
  if (first == '-' || first == ']') return std::nullopt;
  if (first == '\\' && ++position >= pattern.size()) return std::nullopt;
  const DecodedRune rune = DecodeRune(pattern.substr(position));
  if (!rune.valid) return std::nullopt;
  position += rune.length;
  return rune.value;
}

}  // namespace

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of(kWildcardCharacters) != std::string_view::npos;
}

std::optional<NamePattern> NamePattern::Compile(std::string_view pattern) {
  NamePattern compiled;
  std::vector<Token>& tokens = compiled.tokens_;
  std::size_t position = 0;
  while (position < pattern.size()) {
    const char next = pattern[position];
    if (next == '[') {
      if (!compiled.ParseClass(pattern, position)) return std::nullopt;
      continue;
    }
    if (next == '*') {
      // A run of stars matches what one star matches.
      if (tokens.empty() || tokens.back().kind != Kind::kStar) {
        tokens.push_back({Kind::kStar, 0, false, 0, 0});
      }
    } else if (next == '?') {
      tokens.push_back({Kind::kAnyCharacter, 0, false, 0, 0});
    } else {
      if (next == '\\' && ++position >= pattern.size()) return std::nullopt;
      tokens.push_back(
          {Kind::kLiteral, static_cast<unsigned char>(pattern[position]), false, 0, 0});
    }
    ++position;
  }
  return compiled;
}

bool NamePattern::ParseClass(std::string_view pattern, std::size_t& position) {
  Token token{Kind::kClass, 0, false, ranges_.size(), 0};
  ++position;
  if (position < pattern.size() && pattern[position] == '^') {
    token.negated = true;
    ++position;
  }
  for (;;) {
    if (position >= pattern.size()) return false;
    if (pattern[position] == ']' && token.range_count > 0) break;
    const std::optional<char32_t> low = ClassCharacter(pattern, position);
    if (!low) return false;
    std::optional<char32_t> high = low;
    if (position < pattern.size() && pattern[position] == '-') {
      ++position;
      high = ClassCharacter(pattern, position);
      if (!high) return false;
    }
    ranges_.push_back({*low, *high});
    ++token.range_count;
  }
  ++position;
  tokens_.push_back(token);
  return true;
}

std::size_t NamePattern::Consumed(const Token& token, std::string_view rest) const {
  switch (token.kind) {
    case Kind::kLiteral:
      return static_cast<unsigned char>(rest.front()) == token.byte ? 1 : 0;
    case Kind::kAnyCharacter:
      return rest.front() == '/' ? 0 : DecodeRune(rest).length;
    case Kind::kClass: {
      const DecodedRune rune = DecodeRune(rest);
      const auto first = ranges_.begin() + static_cast<std::ptrdiff_t>(token.first_range);
      const bool inside = std::any_of(
          first, first + static_cast<std::ptrdiff_t>(token.range_count),
          [&](const Range& range) { return range.low <= rune.value && rune.value <= range.high; });
      return inside != token.negated ? rune.length : 0;
    }
    case Kind::kStar:
      break;
  }
  return 0;
}

// Follows every way through the pattern at once, name offset by name offset, so that
// neither backtracking nor recursion can blow up on hostile patterns. A token consumes
// at most four bytes, so five rows of states (offset modulo five) are enough.
bool NamePattern::Matches(std::string_view name) const {
  // A lone star, the commonest pattern, takes any name without "/".
  if (tokens_.size() == 1 && tokens_.front().kind == Kind::kStar) {
    return name.find('/') == std::string_view::npos;
  }
  constexpr std::size_t kRows = 5;
  const std::size_t states = tokens_.size() + 1;
  // Every listed name is matched, so the usual short pattern needs no heap block.
  constexpr std::size_t kStatesInPlace = 32;
  std::array<unsigned char, kRows * kStatesInPlace> in_place;
  std::vector<unsigned char> on_heap;
  unsigned char* reached = in_place.data();
  if (states > kStatesInPlace) {
    on_heap.resize(kRows * states);
    reached = on_heap.data();
  }
  std::fill_n(reached, kRows * states, 0);
  const auto row = [&](std::size_t offset) { return reached + (offset % kRows) * states; };
  row(0)[0] = 1;
  std::size_t furthest = 0;  // The furthest offset any state has reached.
  for (std::size_t offset = 0; offset <= furthest && offset <= name.size(); ++offset) {
    unsigned char* current = row(offset);
    if (offset == name.size()) {
      for (std::size_t k = 0; k < tokens_.size(); ++k) {
        if (current[k] != 0 && tokens_[k].kind == Kind::kStar) current[k + 1] = 1;
      }
      return current[tokens_.size()] != 0;
    }
    const std::string_view rest = name.substr(offset);
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
      if (current[k] == 0) continue;
      const Token& token = tokens_[k];
      const bool star = token.kind == Kind::kStar;
      if (star) current[k + 1] = 1;  // The star's run may end here.
      const std::size_t consumed = star ? (rest.front() == '/' ? 0 : 1) : Consumed(token, rest);
      if (consumed == 0) continue;
      row(offset + consumed)[star ? k : k + 1] = 1;
      furthest = std::max(furthest, offset + consumed);
    }
    std::fill(current, current + states, 0);
  }
  return false;
}

}  // namespace polysum
