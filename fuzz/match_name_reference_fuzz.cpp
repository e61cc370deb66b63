// The input is a pattern, a NUL byte and a name. Matching must judge the pattern malformed,
// and the name and each of its prefixes matched or not, exactly as a naive recursive
// matcher written from the rules does.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "digest/name_match.h"
#include "fuzz/reference/name_match_reference.h"

using polysum::fuzz::ReferenceMatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reference remembers a result per pair of positions; longer inputs add nothing.
  if (size > 1024) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view pattern = input.substr(0, split);
  const std::string_view name = input.substr(split + 1);
  if (polysum::HasWildcard(pattern) != polysum::fuzz::ReferenceHasWildcard(pattern)) std::abort();
  // A character consumed wrongly shows where the name ends right after it, so short names
  // are tried cut at every byte.
  constexpr std::size_t kAllPrefixesUpTo = 64;
  const std::size_t shortest = name.size() <= kAllPrefixesUpTo ? 0 : name.size();
  const std::optional<polysum::NamePattern> compiled = polysum::NamePattern::Compile(pattern);
  for (std::size_t length = shortest; length <= name.size(); ++length) {
    const std::string_view prefix = name.substr(0, length);
    const ReferenceMatch expected = polysum::fuzz::ReferenceMatchName(pattern, prefix);
    const bool matched = compiled && compiled->Matches(prefix);
    if ((expected == ReferenceMatch::kMalformed) == compiled.has_value() ||
        matched != (expected == ReferenceMatch::kMatch)) {
      std::abort();
    }
  }
  return 0;
}
