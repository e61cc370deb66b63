#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace polysum {

/// The bytes that make a pattern more than a literal path: "*", "?", "[" and "\".
inline constexpr std::string_view kWildcardCharacters = "*?[\\";

/// Whether `pattern` holds any of the wildcard characters.
bool HasWildcard(std::string_view pattern);

/// A name pattern checked and taken apart once, so that it can be matched against
/// many names. "*" matches a run of bytes without "/", "?" one character other than
/// "/", "[...]" one character in (or, after "^", not in) its members and ranges, "\"
/// makes the next character literal; a class or "?" consumes one UTF-8 character or
/// one invalid byte, which a class tests as U+FFFD.
class NamePattern {
 public:
  /// The compiled form of `pattern`, or nothing when it is malformed: a trailing
  /// backslash, or a class that is unterminated, empty, has "-" or "]" where a
  /// character belongs, or holds bytes that are not valid UTF-8.
  static std::optional<NamePattern> Compile(std::string_view pattern);

  /// Whether the pattern covers the whole of `name`.
  [[nodiscard]] bool Matches(std::string_view name) const;

 private:
  enum class Kind : std::uint8_t { kLiteral, kAnyCharacter, kClass, kStar };
  struct Range {
    char32_t low;
    char32_t high;
  };
  struct Token {
    Kind kind;
    unsigned char byte;       ///< The byte a literal matches.
    bool negated;             ///< A class that matches what is not in it.
    std::size_t first_range;  ///< A class's members, in `ranges_`.
    std::size_t range_count;
  };

  NamePattern() = default;
  bool ParseClass(std::string_view pattern, std::size_t& position);
  /// Bytes of `rest` (not empty) that `token` consumes there, or 0 when it does not match.
  [[nodiscard]] std::size_t Consumed(const Token& token, std::string_view rest) const;

  std::vector<Token> tokens_;
  std::vector<Range> ranges_;
};

}  // namespace polysum
