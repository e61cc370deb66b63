// Name matching must never crash, must treat a pattern without wildcards as a plain byte
// comparison, and must match any name against the pattern that escapes each of its bytes.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "digest/name_match.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using polysum::NamePattern;
  // The input is the pattern, a NUL byte and the name; without a NUL both are the input.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view name = split == std::string_view::npos ? input : input.substr(split + 1);

  const std::optional<NamePattern> compiled = NamePattern::Compile(pattern);
  const bool matched = compiled && compiled->Matches(name);
  if (!polysum::HasWildcard(pattern) && (!compiled || matched != (pattern == name))) std::abort();
  std::string escaped;
  for (const char byte : name) {
    escaped.push_back('\\');
    escaped.push_back(byte);
  }
  const std::optional<NamePattern> literal = NamePattern::Compile(escaped);
  if (!literal || !literal->Matches(name)) std::abort();
  return 0;
}
