#include "base/quote.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace polysum {
namespace {

struct CodePointRange {
  char32_t low;
  char32_t high;
};

constexpr auto kPrintableRanges = std::to_array<CodePointRange>({
#include "base/printable_table.inc"
});

struct ControlEscape {
  char32_t code;
  std::string_view text;
};

constexpr std::array<ControlEscape, 9> kEscapes{{
    {'\a', "\\a"},
    {'\b', "\\b"},
    {'\f', "\\f"},
    {'\n', "\\n"},
    {'\r', "\\r"},
    {'\t', "\\t"},
    {'\v', "\\v"},
    {'"', "\\\""},
    {'\\', "\\\\"},
}};

// `prefix`, then `value` in `digits` lowercase hexadecimal digits, zeros first.
void AppendHex(std::string& out, std::string_view prefix, char32_t value, int digits) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  out.append(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(value >> shift) & 0xFU]);
  }
}

}  // namespace

bool IsPrintable(char32_t c) {
  if (c == ' ') return true;
  const auto* range =
      std::upper_bound(kPrintableRanges.begin(), kPrintableRanges.end(), c,
                       [](char32_t value, const CodePointRange& r) { return value < r.low; });
  return range != kPrintableRanges.begin() && c <= std::prev(range)->high;
}

std::string QuoteValue(std::string_view value) {
  std::string out = "\"";
  while (!value.empty()) {
    const DecodedRune rune = DecodeRune(value);
    const std::string_view bytes = value.substr(0, rune.length);
    value.remove_prefix(rune.length);
    if (!rune.valid) {
      AppendHex(out, "\\x", static_cast<unsigned char>(bytes.front()), 2);
      continue;
    }
    const auto* escape = std::find_if(kEscapes.begin(), kEscapes.end(),
                                      [&](const ControlEscape& e) { return e.code == rune.value; });
    if (escape != kEscapes.end()) {
      out.append(escape->text);
    } else if (IsPrintable(rune.value)) {
      out.append(bytes);
    } else if (rune.value < 0x20 || rune.value == 0x7F) {
      AppendHex(out, "\\x", rune.value, 2);
    } else if (rune.value < 0x10000) {
      AppendHex(out, "\\u", rune.value, 4);
    } else {
      AppendHex(out, "\\U", rune.value, 8);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace polysum
