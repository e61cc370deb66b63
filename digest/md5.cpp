// MD5's compression function, from RFC 1321.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/byte_order.h"
#include "digest/compression.h"

namespace polysum {
namespace {

// T[i] = floor(2^32 * |sin(i)|) for i = 1 to 64, sine in radians: RFC 1321 §3.4's table,
// the four rounds' sixteen each.
constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,  //
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453,
    0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,  //
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9,
    0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,  //
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The rotations of RFC 1321 §3.4: each round's four, which repeat through its 16 steps.
constexpr std::array<std::array<int, 4>, 4> kRotations = {{
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
}};

// The word of the block that step `step` (0 to 63) adds: round r takes word
// first[r] + stride[r] * j (mod 16) at its step j.
constexpr std::size_t WordIndex(std::size_t step) {
  constexpr std::array<std::size_t, 4> kFirst = {0, 1, 5, 0};
  constexpr std::array<std::size_t, 4> kStride = {1, 5, 3, 7};
  return (kFirst[step / 16] + kStride[step / 16] * (step % 16)) % 16;
}

// The four rounds' functions of b, c and d, written so that b, the newest, comes in last;
// the second round's G leaves out the half that Step adds early.
template <std::size_t kRound>
[[gnu::always_inline]] inline std::uint32_t RoundFunction(std::uint32_t b, std::uint32_t c,
                                                          std::uint32_t d) {
  if constexpr (kRound == 0) return d ^ (b & (c ^ d));
  if constexpr (kRound == 1) return b & d;
  if constexpr (kRound == 2) return (c ^ d) ^ b;
  return c ^ (~d | b);
}

// An empty barrier: the optimiser takes `value` as made here and cannot fold the sum
// behind it into the additions after it. Clang otherwise regroups each step's sum with its
// constant last and G's halves rejoined, lengthening the chain from step to step; with the
// barrier, clang 14's build runs 1.23x as fast on x86_64 and on i386, and GCC 12's is
// unchanged (AMD EPYC, Zen 5; `taskset -c 8 bench/polysum_forms_speed 15 32`).
[[gnu::always_inline]] inline std::uint32_t Settled(std::uint32_t value) {
  asm("" : "+r"(value));
  return value;
}

// One step: a = b + ((a + f(b, c, d) + X[k] + T[i]) <<< s). The terms that do not wait on
// b, the word the step before has just made, are summed first, so that only f's use of b,
// the rotation and the last addition lie on the chain from step to step. G's two halves,
// (b & d) and (c & ~d), share no set bit, so G is their sum, and the half without b goes in
// early.
template <std::size_t kStep>
[[gnu::always_inline]] inline void Step(std::array<std::uint32_t, 4>& words,
                                        const unsigned char* block) {
  // The four words turn one place each step; step i's a is the word that was d at i - 1.
  std::uint32_t& a = words[(64 - kStep) % 4];
  const std::uint32_t b = words[(65 - kStep) % 4];
  const std::uint32_t c = words[(66 - kStep) % 4];
  const std::uint32_t d = words[(67 - kStep) % 4];
  constexpr std::size_t kRound = kStep / 16;
  std::uint32_t early =
      a + LoadWord<std::uint32_t, ByteOrder::kLittle>(block + 4 * WordIndex(kStep)) + kSines[kStep];
  if constexpr (kRound == 1) early += c & ~d;
  const std::uint32_t sum = Settled(early) + RoundFunction<kRound>(b, c, d);
  a = b + std::rotl(sum, kRotations[kRound][kStep % 4]);
}

template <std::size_t... kSteps>
[[gnu::always_inline]] inline void Steps(std::array<std::uint32_t, 4>& words,
                                         const unsigned char* block,
                                         std::index_sequence<kSteps...> /*steps*/) {
  (Step<kSteps>(words, block), ...);
}

}  // namespace

void Md5Blocks(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
  std::array<std::uint32_t, 4> chain = {state[0], state[1], state[2], state[3]};
  for (; count > 0; --count, blocks += 64) {
    std::array<std::uint32_t, 4> words = chain;
    Steps(words, blocks, std::make_index_sequence<64>{});
    // Written out: as a loop over the four, GCC's -O2 build ran at 0.93 to 0.95 of this
    // speed (same bench); clang's did not change.
    chain = {chain[0] + words[0], chain[1] + words[1], chain[2] + words[2], chain[3] + words[3]};
  }
  state[0] = chain[0];
  state[1] = chain[1];
  state[2] = chain[2];
  state[3] = chain[3];
}

}  // namespace polysum
