#pragma once

// The constants of Keccak-f[1600] that every form of the permutation shares.

#include <array>
#include <cstdint>

namespace polysum::keccak {

/// Iota's round constants, one for each of the 24 rounds (FIPS 202, section 3.2.5, from
/// its Algorithm 5), as 64-bit lanes.
inline constexpr std::array<std::uint64_t, 24> kRoundConstants{
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

/// Rho's rotation offsets (FIPS 202, section 3.2.2, Table 2), of lane (x, y) at x + 5y.
inline constexpr std::array<int, 25> kRotationOffsets{
    0,  1,  62, 28, 27,  //
    36, 44, 6,  55, 20,  //
    3,  10, 43, 25, 39,  //
    41, 45, 15, 21, 8,   //
    18, 2,  61, 56, 14,  //
};

/// The lanes x + 5y that the forms hold complemented between rounds, the pattern
/// {(1,0), (2,0), (3,1), (2,2), (2,3), (0,4)} of the "lane complementing" transform in
/// the Keccak team's implementation overview. Theta, rho and pi carry the complements to
/// known lanes, and chi's rows then need one NOT each where the plain form needs five.
inline constexpr std::array<std::size_t, 6> kComplementedLanes{1, 2, 8, 12, 17, 20};

/// The permutation's state, 1600 bits, in bytes.
inline constexpr std::size_t kStateSize = 200;

/// The largest rate of the SHA-3 hash functions, in bytes: SHA3-224's, whose capacity is
/// twice its 28-byte digest (FIPS 202, section 6.1). The forms absorb and extract no more.
inline constexpr std::size_t kMaxRate = kStateSize - (std::size_t{2} * 28);

}  // namespace polysum::keccak
