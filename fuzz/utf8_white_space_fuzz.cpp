// UTF-8 decoding, the White_Space test and trimming, each against a plain reference:
// decoding at every offset of the input must agree with a decoder written from the bit
// patterns, white space must be exactly the listed code points, and trimming must cut
// the same range as decoding the whole input forwards and dropping white space at both
// ends.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/trim.h"
#include "base/utf8.h"
#include "fuzz/reference/utf8_reference.h"

namespace {

using polysum::fuzz::ReferenceDecode;
using polysum::fuzz::ReferenceRune;

struct Range {
  char32_t low;
  char32_t high;
};

// Unicode's White_Space property.
constexpr std::array<Range, 10> kWhiteSpace{{{0x09, 0x0D},
                                             {0x20, 0x20},
                                             {0x85, 0x85},
                                             {0xA0, 0xA0},
                                             {0x1680, 0x1680},
                                             {0x2000, 0x200A},
                                             {0x2028, 0x2029},
                                             {0x202F, 0x202F},
                                             {0x205F, 0x205F},
                                             {0x3000, 0x3000}}};

bool ReferenceWhiteSpace(char32_t c) {
  return std::any_of(kWhiteSpace.begin(), kWhiteSpace.end(),
                     [c](const Range& range) { return range.low <= c && c <= range.high; });
}

void CheckDecoding(std::string_view text) {
  const polysum::DecodedRune rune = polysum::DecodeRune(text);
  const ReferenceRune expected = ReferenceDecode(text);
  if (rune.value != expected.value || rune.length != expected.length ||
      rune.valid != expected.valid || rune.incomplete != expected.incomplete) {
    std::abort();
  }
  if (polysum::IsWhiteSpace(rune.value) != ReferenceWhiteSpace(rune.value)) std::abort();
}

std::string_view ReferenceTrim(std::string_view text) {
  std::vector<ReferenceRune> runes;
  for (std::size_t at = 0; at < text.size(); at += runes.back().length) {
    runes.push_back(ReferenceDecode(text.substr(at)));
  }
  const auto white = [](const ReferenceRune& r) { return r.valid && ReferenceWhiteSpace(r.value); };
  std::size_t begin = 0;
  std::size_t first = 0;
  while (first < runes.size() && white(runes[first])) begin += runes[first++].length;
  std::size_t end = text.size();
  for (std::size_t last = runes.size(); last > first && white(runes[last - 1]); --last) {
    end -= runes[last - 1].length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at < text.size(); ++at) CheckDecoding(text.substr(at));
  // Code points that no decoding gives, such as those beyond U+10FFFF, from three bytes.
  if (size >= 3) {
    const char32_t c = data[0] | (char32_t{data[1]} << 8U) | (char32_t{data[2]} << 16U);
    if (polysum::IsWhiteSpace(c) != ReferenceWhiteSpace(c)) std::abort();
  }
  const std::string_view trimmed = polysum::TrimWhiteSpace(text);
  const std::string_view expected = ReferenceTrim(text);
  if (trimmed.data() != expected.data() || trimmed.size() != expected.size()) std::abort();
  return 0;
}
