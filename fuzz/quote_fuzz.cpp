// Quoting must never crash; its result must be a double-quoted literal made only of valid
// UTF-8 with no control characters in it, and reading the literal back must give the
// value's bytes again. A value that a message may show as it is must hold neither a
// control character nor bytes that are not UTF-8, and must not begin with a double quote.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "fuzz/reference/utf8_reference.h"

namespace {

// Appends `c` encoded as UTF-8; false for a surrogate or a value above U+10FFFF, which no
// literal should spell.
bool AppendUtf8(std::string& out, unsigned long c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

// The value of `digits` lowercase hexadecimal digits at the front of `text`, removed.
std::optional<unsigned long> TakeHex(std::string_view& text, std::size_t digits) {
  if (text.size() < digits) return std::nullopt;
  unsigned long value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (!digit && (c < 'a' || c > 'f')) return std::nullopt;
    value = value * 16 + static_cast<unsigned long>(digit ? c - '0' : c - 'a' + 10);
  }
  text.remove_prefix(digits);
  return value;
}

struct SimpleEscape {
  char letter;
  char byte;
};
constexpr std::array<SimpleEscape, 9> kSimpleEscapes{{{'a', '\a'},
                                                      {'b', '\b'},
                                                      {'f', '\f'},
                                                      {'n', '\n'},
                                                      {'r', '\r'},
                                                      {'t', '\t'},
                                                      {'v', '\v'},
                                                      {'"', '"'},
                                                      {'\\', '\\'}}};

// The bytes a double-quoted literal stands for; nothing when it is no such literal.
std::optional<std::string> Unquote(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  std::string_view body = literal.substr(1, literal.size() - 2);
  std::string value;
  while (!body.empty()) {
    const char c = body.front();
    body.remove_prefix(1);
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (body.empty()) return std::nullopt;
    const char letter = body.front();
    body.remove_prefix(1);
    bool simple = false;
    for (const SimpleEscape& escape : kSimpleEscapes) {
      if (escape.letter == letter) {
        value += escape.byte;
        simple = true;
      }
    }
    if (simple) continue;
    const std::size_t digits = letter == 'x' ? 2 : letter == 'u' ? 4 : letter == 'U' ? 8 : 0;
    const std::optional<unsigned long> code = digits == 0 ? std::nullopt : TakeHex(body, digits);
    if (!code) return std::nullopt;
    if (letter == 'x') {
      value += static_cast<char>(*code);
    } else if (!AppendUtf8(value, *code)) {
      return std::nullopt;
    }
  }
  return value;
}

// Whether `text` is valid UTF-8 without a control character (C0, DEL or C1).
bool FreeOfControls(std::string_view text) {
  while (!text.empty()) {
    const polysum::fuzz::ReferenceRune rune = polysum::fuzz::ReferenceDecode(text);
    if (!rune.valid || rune.value < 0x20 || (rune.value >= 0x7F && rune.value < 0xA0)) {
      return false;
    }
    text.remove_prefix(rune.length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const std::string quoted = polysum::QuoteValue(value);
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') std::abort();
  if (!FreeOfControls(quoted)) std::abort();
  if (Unquote(quoted) != value) std::abort();
  if (polysum::ShowsAsItIs(value) && (!FreeOfControls(value) || value.starts_with('"'))) {
    std::abort();
  }
  return 0;
}
