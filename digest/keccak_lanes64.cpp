#include "digest/keccak_lanes64.h"

#include <bit>
#include <utility>

#include "digest/keccak_constants.h"

namespace polysum {
namespace {

using keccak::kComplementedLanes;
using keccak::kRotationOffsets;
using keccak::kRoundConstants;

using Lanes = std::array<std::uint64_t, 25>;

// Rounds per pass of the permutation's loop. Two to six run within 7% of each other's time;
// twelve took 1.56 times the time of six built by GCC 12 and 1.42 built by clang 14, the
// fully unrolled 24 took 1.59 and 3.0, with about twice and 3.6 times the code. Measured on
// x86_64 on an AMD EPYC (Zen 5, under KVM), at -O2: the median of 60 ratios (four tools, 15
// runs of each build in turn) of `taskset -c 6 polysum_sha3_speed 3 16` (bench/sha3_speed.cpp).
constexpr std::size_t kRoundsPerIteration = 6;
static_assert(kRoundConstants.size() % kRoundsPerIteration == 0);

// Written out byte by byte, which compilers turn into one load on a little-endian target.
std::uint64_t LoadLittleEndian(const unsigned char* bytes) {
  return std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8U | std::uint64_t{bytes[2]} << 16U |
         std::uint64_t{bytes[3]} << 24U | std::uint64_t{bytes[4]} << 32U |
         std::uint64_t{bytes[5]} << 40U | std::uint64_t{bytes[6]} << 48U |
         std::uint64_t{bytes[7]} << 56U;
}

// Theta's parity of each column, x = 0 to 4.
using Columns = std::array<std::uint64_t, 5>;

[[gnu::always_inline]] inline Columns Parities(const Lanes& a) {
  return {a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20], a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21],
          a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22], a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23],
          a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24]};
}

// One round from `a`, whose column parities `c` holds, into `e`, both with the
// complemented lanes inverted; `c` then holds the parities of `e`, gathered as its lanes
// are written rather than read back in the next round. Pi is folded into the reads: row y
// of the result takes its five lanes from the diagonal that pi maps onto it.
[[gnu::always_inline]] inline void Round(const Lanes& a, Lanes& e, std::uint64_t round_constant,
                                         Columns& c) {
  const std::uint64_t c0 = c[0];
  const std::uint64_t c1 = c[1];
  const std::uint64_t c2 = c[2];
  const std::uint64_t c3 = c[3];
  const std::uint64_t c4 = c[4];
  const std::uint64_t d0 = c4 ^ std::rotl(c1, 1);
  const std::uint64_t d1 = c0 ^ std::rotl(c2, 1);
  const std::uint64_t d2 = c1 ^ std::rotl(c3, 1);
  const std::uint64_t d3 = c2 ^ std::rotl(c4, 1);
  const std::uint64_t d4 = c3 ^ std::rotl(c0, 1);
  {
    const std::uint64_t b0 = std::rotl(a[0] ^ d0, kRotationOffsets[0]);
    const std::uint64_t b1 = std::rotl(a[6] ^ d1, kRotationOffsets[6]);
    const std::uint64_t b2 = std::rotl(a[12] ^ d2, kRotationOffsets[12]);
    const std::uint64_t b3 = std::rotl(a[18] ^ d3, kRotationOffsets[18]);
    const std::uint64_t b4 = std::rotl(a[24] ^ d4, kRotationOffsets[24]);
    const std::uint64_t n2 = ~b2;
    // Iota joins lane 0 beside chi's term rather than after it: the two XORs run side by
    // side, and the lane is written once.
    e[0] = (b0 ^ round_constant) ^ (b1 | b2);
    c[0] = e[0];
    e[1] = b1 ^ (n2 | b3);
    c[1] = e[1];
    e[2] = b2 ^ (b3 & b4);
    c[2] = e[2];
    e[3] = b3 ^ (b4 | b0);
    c[3] = e[3];
    e[4] = b4 ^ (b0 & b1);
    c[4] = e[4];
  }
  {
    const std::uint64_t b0 = std::rotl(a[3] ^ d3, kRotationOffsets[3]);
    const std::uint64_t b1 = std::rotl(a[9] ^ d4, kRotationOffsets[9]);
    const std::uint64_t b2 = std::rotl(a[10] ^ d0, kRotationOffsets[10]);
    const std::uint64_t b3 = std::rotl(a[16] ^ d1, kRotationOffsets[16]);
    const std::uint64_t b4 = std::rotl(a[22] ^ d2, kRotationOffsets[22]);
    const std::uint64_t n4 = ~b4;
    e[5] = b0 ^ (b1 | b2);
    c[0] ^= e[5];
    e[6] = b1 ^ (b2 & b3);
    c[1] ^= e[6];
    e[7] = b2 ^ (b3 | n4);
    c[2] ^= e[7];
    e[8] = b3 ^ (b4 | b0);
    c[3] ^= e[8];
    e[9] = b4 ^ (b0 & b1);
    c[4] ^= e[9];
  }
  {
    const std::uint64_t b0 = std::rotl(a[1] ^ d1, kRotationOffsets[1]);
    const std::uint64_t b1 = std::rotl(a[7] ^ d2, kRotationOffsets[7]);
    const std::uint64_t b2 = std::rotl(a[13] ^ d3, kRotationOffsets[13]);
    const std::uint64_t b3 = std::rotl(a[19] ^ d4, kRotationOffsets[19]);
    const std::uint64_t b4 = std::rotl(a[20] ^ d0, kRotationOffsets[20]);
    const std::uint64_t n3 = ~b3;
    e[10] = b0 ^ (b1 | b2);
    c[0] ^= e[10];
    e[11] = b1 ^ (b2 & b3);
    c[1] ^= e[11];
    e[12] = b2 ^ (n3 & b4);
    c[2] ^= e[12];
    e[13] = n3 ^ (b4 | b0);
    c[3] ^= e[13];
    e[14] = b4 ^ (b0 & b1);
    c[4] ^= e[14];
  }
  {
    const std::uint64_t b0 = std::rotl(a[4] ^ d4, kRotationOffsets[4]);
    const std::uint64_t b1 = std::rotl(a[5] ^ d0, kRotationOffsets[5]);
    const std::uint64_t b2 = std::rotl(a[11] ^ d1, kRotationOffsets[11]);
    const std::uint64_t b3 = std::rotl(a[17] ^ d2, kRotationOffsets[17]);
    const std::uint64_t b4 = std::rotl(a[23] ^ d3, kRotationOffsets[23]);
    const std::uint64_t n3 = ~b3;
    e[15] = b0 ^ (b1 & b2);
    c[0] ^= e[15];
    e[16] = b1 ^ (b2 | b3);
    c[1] ^= e[16];
    e[17] = b2 ^ (n3 | b4);
    c[2] ^= e[17];
    e[18] = n3 ^ (b4 & b0);
    c[3] ^= e[18];
    e[19] = b4 ^ (b0 | b1);
    c[4] ^= e[19];
  }
  {
    const std::uint64_t b0 = std::rotl(a[2] ^ d2, kRotationOffsets[2]);
    const std::uint64_t b1 = std::rotl(a[8] ^ d3, kRotationOffsets[8]);
    const std::uint64_t b2 = std::rotl(a[14] ^ d4, kRotationOffsets[14]);
    const std::uint64_t b3 = std::rotl(a[15] ^ d0, kRotationOffsets[15]);
    const std::uint64_t b4 = std::rotl(a[21] ^ d1, kRotationOffsets[21]);
    const std::uint64_t n1 = ~b1;
    e[20] = b0 ^ (n1 & b2);
    c[0] ^= e[20];
    e[21] = n1 ^ (b2 | b3);
    c[1] ^= e[21];
    e[22] = b2 ^ (b3 & b4);
    c[2] ^= e[22];
    e[23] = b3 ^ (b4 | b0);
    c[3] ^= e[23];
    e[24] = b4 ^ (b0 & b1);
    c[4] ^= e[24];
  }
}

void Permute(Lanes& state) {
  Lanes a = state;
  Lanes e;
  Columns c = Parities(a);
  for (std::size_t round = 0; round < kRoundConstants.size(); round += kRoundsPerIteration) {
    // The pass's rounds written out, each reading the array that the one before wrote.
    [&]<std::size_t... kStep>(std::index_sequence<kStep...>) {
      ((kStep % 2 == 0 ? Round(a, e, kRoundConstants[round + kStep], c)
                       : Round(e, a, kRoundConstants[round + kStep], c)),
       ...);
    }
    (std::make_index_sequence<kRoundsPerIteration>{});
    if constexpr (kRoundsPerIteration % 2 == 1) a = e;
  }
  state = a;
}

}  // namespace

void KeccakLanes64::Clear(State& state) {
  state.words.fill(0);
  for (const std::size_t lane : kComplementedLanes) state.words[lane] = ~std::uint64_t{0};
}

void KeccakLanes64::AbsorbBlocks(State& state, const unsigned char* data, std::size_t block_count,
                                 std::size_t rate) {
  for (; block_count > 0; --block_count, data += rate) {
    for (std::size_t lane = 0; lane < rate / 8; ++lane) {
      state.words[lane] ^= LoadLittleEndian(data + 8 * lane);
    }
    Permute(state.words);
  }
}

void KeccakLanes64::Extract(const State& state, unsigned char* out, std::size_t size) {
  Lanes lanes = state.words;
  for (const std::size_t lane : kComplementedLanes) lanes[lane] = ~lanes[lane];
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<unsigned char>(lanes[i / 8] >> (8 * (i % 8)));
  }
}

}  // namespace polysum
