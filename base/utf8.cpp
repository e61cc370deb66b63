#include "base/utf8.h"

#include <array>

namespace polysum {
namespace {

struct LeadByte {
  unsigned char first;  ///< Lowest lead byte of the group.
  unsigned char last;   ///< Highest lead byte of the group.
  std::size_t length;   ///< Sequence length.
  unsigned char low;    ///< Allowed range of the second byte.
  unsigned char high;
};

// RFC 3629 section 4: the second byte's range rules out overlong forms, surrogates and
// values above U+10FFFF.
constexpr std::array<LeadByte, 7> kLeadBytes{{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF4, 4, 0x80, 0xBF},
}};

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace

DecodedRune DecodeRune(std::string_view text) {
  const auto first = static_cast<unsigned char>(text.front());
  if (first < 0x80U) return {first, 1, true, false};
  const DecodedRune invalid{kReplacementCharacter, 1, false, false};
  for (const LeadByte& lead : kLeadBytes) {
    if (first < lead.first || first > lead.last) continue;
    const unsigned char high = first == 0xF4 ? 0x8F : lead.high;
    char32_t value = first & (0xFFU >> (lead.length + 1));
    for (std::size_t i = 1; i < lead.length; ++i) {
      if (i >= text.size()) return {kReplacementCharacter, 1, false, true};
      const auto byte = static_cast<unsigned char>(text[i]);
      const bool in_range = i == 1 ? (byte >= lead.low && byte <= high) : IsContinuation(byte);
      if (!in_range) return invalid;
      value = (value << 6U) | (byte & 0x3FU);
    }
    return {value, lead.length, true, false};
  }
  return invalid;
}

}  // namespace polysum
