/*
 * Renders a value in double quotes, with escapes for what cannot be shown as it is. QuoteValue
 * decodes one character at a time and tries the byte escape for malformed input, the short
 * escapes, the printable ranges and then the numeric escapes. The short escapes come before the
 * printable test so that a quote or backslash is escaped even if it counts as printable.
 */
#include "app/quote.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/utf8.h"

namespace polysum {
namespace {

struct CodePointRange {
  char32_t low;
  char32_t high;
};

// The binary search in IsPrintable needs these ranges sorted by low and free of overlaps.
constexpr auto kPrintableRanges = std::to_array<CodePointRange>({
#include "app/printable_table.inc"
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

void AppendHex(std::string& out, const char* format, unsigned long value) {
  // The longest text is "\U" with eight digits, ten characters and a terminator.
  std::array<char, 16> text{};
  const int length = std::snprintf(text.data(), text.size(), format, value);
  out.append(text.data(), static_cast<std::size_t>(length));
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
      AppendHex(out, "\\x%02x", static_cast<unsigned char>(bytes.front()));
      continue;
    }
    const auto* escape = std::find_if(kEscapes.begin(), kEscapes.end(),
                                      [&](const ControlEscape& e) { return e.code == rune.value; });
    if (escape != kEscapes.end()) {
      out.append(escape->text);
    } else if (IsPrintable(rune.value)) {
      out.append(bytes);
    } else if (rune.value < 0x20 || rune.value == 0x7F) {
      AppendHex(out, "\\x%02lx", rune.value);
    } else if (rune.value < 0x10000) {
      AppendHex(out, "\\u%04lx", rune.value);
    } else {
      AppendHex(out, "\\U%08lx", rune.value);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace polysum
