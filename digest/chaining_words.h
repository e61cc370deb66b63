#pragma once

// The initial chaining words of the Merkle–Damgård digests, in the order their standards
// name them. Only digest/, the tests and the benchmarks include this header.

#include <array>
#include <cstdint>

namespace polysum {

/// MD5's (RFC 1321, section 3.3), which it writes as their bytes in little-endian order:
/// SHA-1's first four.
inline constexpr std::array<std::uint32_t, 4> kMd5Initial = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                             0x10325476};
/// SHA-1's (FIPS 180-4, section 5.3.1).
inline constexpr std::array<std::uint32_t, 5> kSha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                              0x10325476, 0xc3d2e1f0};
/// SHA-256's: the first 32 bits of the fractional parts of the square roots of the first
/// 8 primes (FIPS 180-4, section 5.3.3).
inline constexpr std::array<std::uint32_t, 8> kSha256Initial = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
/// SHA-384's: the first 64 bits of the fractional parts of the square roots of the 9th
/// to 16th primes (section 5.3.4).
inline constexpr std::array<std::uint64_t, 8> kSha384Initial = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
/// SHA-512's: the same of the first 8 primes (section 5.3.5).
inline constexpr std::array<std::uint64_t, 8> kSha512Initial = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

}  // namespace polysum
