#pragma once

// A UTF-8 decoder written from the bit patterns of RFC 3629, as plainly as possible, to
// judge the program's table-driven one.
#include <cstddef>
#include <string_view>

namespace polysum::fuzz {

struct ReferenceRune {
  char32_t value = 0xFFFD;
  std::size_t length = 1;
  bool valid = false;
  bool incomplete = false;
};

/// The length a lead byte announces: 1 to 4, or 0 for a byte that starts no sequence.
inline std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 0;
}

/// Whether `low`..`high` holds a code point that `length` bytes may encode: not an
/// overlong form, not a surrogate, not above U+10FFFF.
inline bool HoldsEncodable(char32_t low, char32_t high, std::size_t length) {
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (low < kLeast[length]) low = kLeast[length];
  if (high > 0x10FFFF) high = 0x10FFFF;
  if (low > high) return false;
  return low < 0xD800 || high > 0xDFFF;
}

/// The first character of `text` (not empty). A sequence cut short by the end of the
/// text is incomplete when some continuation bytes would make it valid.
inline ReferenceRune ReferenceDecode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = AnnouncedLength(lead);
  if (length == 0) return {};
  if (length == 1) return {lead, 1, true, false};
  // The values the sequence can still stand for, given the bytes present.
  char32_t low = lead & (0x7FU >> length);
  char32_t high = low;
  for (std::size_t i = 1; i < length; ++i) {
    if (i < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80 || byte > 0xBF) return {};
      low = (low << 6U) | (byte - 0x80U);
      high = (high << 6U) | (byte - 0x80U);
    } else {
      low = low << 6U;
      high = (high << 6U) | 0x3FU;
    }
  }
  const bool encodable = HoldsEncodable(low, high, length);
  if (length > text.size()) return {0xFFFD, 1, false, encodable};
  if (!encodable) return {};
  return {low, length, true, false};
}

}  // namespace polysum::fuzz
