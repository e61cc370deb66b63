#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace polysum {

/// Keccak-f[1600] over 64-bit lanes, the fast form where the target's words are 64 bits.
struct KeccakLanes64 {
  /// The 25 lanes, lane (x, y) at index x + 5 y; those of `keccak::kComplementedLanes`
  /// are held complemented.
  struct State {
    std::array<std::uint64_t, 25> words;
  };

  /// The sponge's empty state, as this form holds it.
  static void Clear(State& state);

  /// For each of `block_count` blocks of `rate` bytes at `data` (rate a multiple of 8, at
  /// most `keccak::kMaxRate`): XORs the block into the state as little-endian lanes, then
  /// applies Keccak-f[1600].
  static void AbsorbBlocks(State& state, const unsigned char* data, std::size_t block_count,
                           std::size_t rate);

  /// Writes the first `size` bytes (at most the rate) of the state as the sponge outputs
  /// them.
  static void Extract(const State& state, unsigned char* out, std::size_t size);
};

}  // namespace polysum
