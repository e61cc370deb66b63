// Quoting must never crash, and its result must be a double-quoted literal made only of
// valid UTF-8 with no control characters in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/quote.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string quoted =
      polysum::QuoteValue(std::string_view(reinterpret_cast<const char*>(data), size));
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') std::abort();
  std::string_view rest(quoted);
  while (!rest.empty()) {
    const polysum::DecodedRune rune = polysum::DecodeRune(rest);
    if (!rune.valid || rune.value < 0x20 || rune.value == 0x7F) std::abort();
    rest.remove_prefix(rune.length);
  }
  return 0;
}
