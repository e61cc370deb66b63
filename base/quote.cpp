/*
 * Makes arbitrary bytes fit to show by decoding them one UTF-8 character at a time and looking up
 * each code point in a range table. `AppendShown` scans the whole text first and quotes it only
 * when some character fails. Output reaches the sink in small pieces without a buffer on the heap,
 * except in `QuoteValue`, which collects them in a string.
 */
#include "base/quote.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.h"

namespace polysum {
namespace {

struct CodePointRange {
  char32_t low;
  char32_t high;
};

// Must stay sorted by `low` and free of overlaps, since `IsPrintable` does a binary search on it.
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

// `prefix`, then `value` in `digits` (at most 8) lowercase hexadecimal digits, zeros first.
void AppendHex(TextSink& out, std::string_view prefix, char32_t value, std::size_t digits) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::array<char, 8> text{};
  // Fills from the last digit backwards, four bits a turn: 0x1B in 2 digits stores 'b', then '1'.
  for (std::size_t i = digits; i > 0; --i, value >>= 4U) text.at(i - 1) = kHexDigits[value & 0xFU];
  out.Append(prefix);
  out.Append(std::string_view(text.data(), digits));
}

// Collects the pieces in a string.
class StringSink final : public TextSink {
 public:
  void Append(std::string_view piece) override { text_.append(piece); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

bool IsPrintable(char32_t c) {
  if (c == ' ') return true;
  // Finds the first range that starts above `c`, so only the one before it can hold `c`. Were the
  // ranges 10-20 and 30-40, 25 would find the second, step back to the first and fail against 20.
  const auto* range =
      std::upper_bound(kPrintableRanges.begin(), kPrintableRanges.end(), c,
                       [](char32_t value, const CodePointRange& r) { return value < r.low; });
  return range != kPrintableRanges.begin() && c <= std::prev(range)->high;
}

void AppendQuoted(std::string_view value, TextSink& out) {
  out.Append("\"");
  while (!value.empty()) {
    const DecodedRune rune = DecodeRune(value);
    const std::string_view bytes = value.substr(0, rune.length);
    value.remove_prefix(rune.length);
    if (!rune.valid) {
      // An invalid byte has length 1, so it is escaped alone and decoding resumes at the very next
      // byte.
      AppendHex(out, "\\x", static_cast<unsigned char>(bytes.front()), 2);
      continue;
    }
    // Comes before the printable test because the quote and backslash count as printable and would
    // otherwise go out bare, ending or garbling the literal.
    const auto* escape = std::find_if(kEscapes.begin(), kEscapes.end(),
                                      [&](const ControlEscape& e) { return e.code == rune.value; });
    if (escape != kEscapes.end()) {
      out.Append(escape->text);
    } else if (IsPrintable(rune.value)) {
      out.Append(bytes);
    } else if (rune.value < 0x20 || rune.value == 0x7F) {
      AppendHex(out, "\\x", rune.value, 2);
    } else if (rune.value < 0x10000) {
      AppendHex(out, "\\u", rune.value, 4);
    } else {
      AppendHex(out, "\\U", rune.value, 8);
    }
  }
  out.Append("\"");
}

std::string QuoteValue(std::string_view value) {
  StringSink out;
  AppendQuoted(value, out);
  return out.Take();
}

bool ShowsAsItIs(std::string_view text) {
  if (!text.empty() && text.front() == '"') return false;
  while (!text.empty()) {
    const DecodedRune rune = DecodeRune(text);
    if (!rune.valid || !IsPrintable(rune.value)) return false;
    text.remove_prefix(rune.length);
  }
  return true;
}

void AppendShown(std::string_view text, TextSink& out) {
  if (ShowsAsItIs(text)) {
    out.Append(text);
  } else {
    AppendQuoted(text, out);
  }
}

}  // namespace polysum
