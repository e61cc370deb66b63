// The input is a pattern, a NUL byte and a name. Matching must judge the pattern malformed,
// and the name matched or not, exactly as a naive recursive matcher written from the rules
// does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "digest/name_match.h"
#include "fuzz/reference/name_match_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reference remembers a result per pair of positions; longer inputs add nothing.
  if (size > 1024) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view pattern = input.substr(0, split);
  const std::string_view name = input.substr(split + 1);

  using polysum::MatchResult;
  using polysum::fuzz::ReferenceMatch;
  const ReferenceMatch expected = polysum::fuzz::ReferenceMatchName(pattern, name);
  const MatchResult expected_result = expected == ReferenceMatch::kMalformed
                                          ? MatchResult::kMalformed
                                      : expected == ReferenceMatch::kMatch ? MatchResult::kMatch
                                                                           : MatchResult::kNoMatch;
  if (polysum::MatchName(pattern, name) != expected_result) std::abort();
  if (polysum::HasWildcard(pattern) != polysum::fuzz::ReferenceHasWildcard(pattern)) std::abort();
  return 0;
}
