#pragma once

// Keccak-f[1600] for 32-bit targets. Each 64-bit lane is held as two 32-bit words, one with
// its even-numbered bits and one with its odd-numbered bits: a rotation of the lane is then
// a rotation of each word, which a 32-bit machine does in one instruction, where a 64-bit
// rotation built from 32-bit halves costs shifts and ORs.

#include <array>
#include <cstddef>
#include <cstdint>

namespace polysum {

/// The Keccak-f[1600] sponge state in bit-interleaved 32-bit words, with the operations the
/// sponge needs. The state is trivially copyable.
struct KeccakInterleaved32 {
  /// Lane x + 5y is words[2(x + 5y)] (its even bits) and the word after it (its odd bits);
  /// those of `keccak::kComplementedLanes` are held complemented.
  struct State {
    std::array<std::uint32_t, 50> words;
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
