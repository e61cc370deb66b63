#pragma once

#include <cstddef>

namespace polysum {

/// Whether the target's words are 64 bits wide: the digests pick the forms of their
/// permutations and compression functions by this one test.
inline constexpr bool kWordsAre64Bits = sizeof(void*) >= 8;

}  // namespace polysum
