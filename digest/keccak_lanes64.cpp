#include "digest/keccak_lanes64.h"

#include <bit>
#include <cstring>

namespace polysum {
namespace {

using Lanes = std::array<std::uint64_t, 25>;

// The round constants of iota, FIPS 202 section 3.2.5, one for each of the 24 rounds.
constexpr std::array<std::uint64_t, 24> kRoundConstants = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// The rotation offsets of rho, FIPS 202 section 3.2.2, for lane (x, y) at x + 5 y.
constexpr std::array<int, 25> kRotations = {
    0,  1,  62, 28, 27,  //
    36, 44, 6,  55, 20,  //
    3,  10, 43, 25, 39,  //
    41, 45, 15, 21, 8,   //
    18, 2,  61, 56, 14,  //
};

std::uint64_t LoadLittleEndian(const unsigned char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8U) | bytes[i];
  return value;
}

void Permute(Lanes& a) {
  for (const std::uint64_t round_constant : kRoundConstants) {
    std::array<std::uint64_t, 5> c{};
    for (std::size_t x = 0; x < 5; ++x) {
      c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    }
    for (std::size_t x = 0; x < 5; ++x) {
      const std::uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
      for (std::size_t y = 0; y < 25; y += 5) a[x + y] ^= d;
    }
    Lanes b{};
    for (std::size_t x = 0; x < 5; ++x) {
      for (std::size_t y = 0; y < 5; ++y) {
        b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(a[x + 5 * y], kRotations[x + 5 * y]);
      }
    }
    for (std::size_t y = 0; y < 25; y += 5) {
      for (std::size_t x = 0; x < 5; ++x) {
        a[x + y] = b[x + y] ^ (~b[(x + 1) % 5 + y] & b[(x + 2) % 5 + y]);
      }
    }
    a[0] ^= round_constant;
  }
}

}  // namespace

void KeccakLanes64::Clear(State& state) {
  state.words.fill(0);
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
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<unsigned char>(state.words[i / 8] >> (8 * (i % 8)));
  }
}

}  // namespace polysum
