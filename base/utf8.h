#pragma once

#include <cstddef>
#include <string_view>

namespace polysum {

/// One step of UTF-8 decoding.
struct DecodedRune {
  char32_t value = 0;       ///< The code point; U+FFFD when not valid.
  std::size_t length = 0;   ///< Bytes consumed: the sequence, or 1 for an invalid byte.
  bool valid = false;       ///< A well-formed sequence as RFC 3629 defines it.
  bool incomplete = false;  ///< The text ends inside a sequence that could still be valid.
};

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// Decodes the first character of `text`, which must not be empty. Overlong forms,
/// surrogates and values above U+10FFFF are not valid; an invalid byte counts alone.
DecodedRune DecodeRune(std::string_view text);

}  // namespace polysum
