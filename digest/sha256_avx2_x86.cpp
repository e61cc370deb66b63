// SHA-256's compression function (FIPS 180-4, section 6.2) for CPUs without the SHA
// instructions: its rounds in scalar registers and its message schedule computed in AVX2
// registers, two blocks at a time.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "digest/compression_x86.h"
#include "digest/sha256_constants.h"
#include "digest/sha2_stored_rounds.h"

namespace polysum {
namespace {

using Vector = __m256i;
using Variables = sha2::Variables<std::uint32_t>;

// Each vector holds four consecutive schedule words of one block in each 128-bit half: the
// first block in the low half, the second in the high one.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Vector LoadWords(
    const unsigned char* first, const unsigned char* second) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
  const Vector big_endian = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                             big_endian);
}

template <int Bits>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Vector RotateRight(Vector x) {
  return _mm256_or_si256(_mm256_srli_epi32(x, Bits), _mm256_slli_epi32(x, 32 - Bits));
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline Vector SmallSigma0(Vector x) {
  return _mm256_xor_si256(_mm256_xor_si256(RotateRight<7>(x), RotateRight<18>(x)),
                          _mm256_srli_epi32(x, 3));
}

// σ1 of words 0 and 2 of each half of `doubled`, each of which also fills the word above
// it: shifted as a 64-bit lane, such a pair rotates its low word.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Vector SmallSigma1(Vector doubled) {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_srli_epi64(doubled, 17), _mm256_srli_epi64(doubled, 19)),
      _mm256_srli_epi32(doubled, 10));
}

// Stores words t to t+3 of each block plus their round constants.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void StoreWords(Vector x,
                                                                              std::uint32_t* wk,
                                                                              std::size_t t) {
  const Vector k = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha256RoundConstants.at(t))));
  _mm256_store_si256(reinterpret_cast<Vector*>(wk + 2 * t), _mm256_add_epi32(x, k));
}

// One step of the schedule: x holds words t-16 to t-13 of each block, x1 the four after
// them, and so on; x becomes words t to t+3, and their sums with K are stored. Words t+2
// and t+3 need σ1 of words t and t+1, so the step adds σ1 in two halves.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void NextWords(Vector& x, Vector x1,
                                                                             Vector x2, Vector x3,
                                                                             std::uint32_t* wk,
                                                                             std::size_t t) {
  const Vector w15 = _mm256_alignr_epi8(x1, x, 4);
  const Vector w7 = _mm256_alignr_epi8(x3, x2, 4);
  const Vector partial = _mm256_add_epi32(_mm256_add_epi32(x, SmallSigma0(w15)), w7);
  const Vector low = _mm256_add_epi32(
      partial, _mm256_shuffle_epi32(SmallSigma1(_mm256_shuffle_epi32(x3, 0xFA)), 0x88));
  const Vector high = _mm256_add_epi32(
      partial, _mm256_shuffle_epi32(SmallSigma1(_mm256_shuffle_epi32(low, 0x50)), 0x88));
  x = _mm256_blend_epi32(low, high, 0xCC);
  StoreWords(x, wk, t);
}

}  // namespace

__attribute__((target("avx2,bmi2"))) void Sha256BlocksAvx2(std::uint32_t* state,
                                                           const unsigned char* blocks,
                                                           std::size_t count) {
  // W+K of round t: of the first block at wk[2t - t % 4], of the second 4 words after. The
  // first block's rounds compute the schedule of both beside them; the second's only read
  // it. Run one pair ahead, it ran at 1.02 times this form's speed under clang 14 but at
  // 0.75 (-O2) and 0.94 (-O3) under GCC 12 (Zen 5, in process, 8192-byte updates). A last
  // block without a partner is loaded into both halves and its rounds run once.
  alignas(32) std::array<std::uint32_t, 128> wk;
  while (count > 0) {
    const bool pair = count > 1;
    const unsigned char* second = pair ? blocks + 64 : blocks;
    Vector r0 = LoadWords(blocks, second);
    Vector r1 = LoadWords(blocks + 16, second + 16);
    Vector r2 = LoadWords(blocks + 32, second + 32);
    Vector r3 = LoadWords(blocks + 48, second + 48);
    StoreWords(r0, wk.data(), 0);
    StoreWords(r1, wk.data(), 4);
    StoreWords(r2, wk.data(), 8);
    StoreWords(r3, wk.data(), 12);
    Variables s = sha2::LoadState(state);
    for (std::size_t t = 0; t < 48; t += 16) {
      NextWords(r0, r1, r2, r3, wk.data(), t + 16);
      sha2::Rounds<0, 4>(s, wk.data() + 2 * t);
      NextWords(r1, r2, r3, r0, wk.data(), t + 20);
      sha2::Rounds<4, 4>(s, wk.data() + 2 * t + 8);
      NextWords(r2, r3, r0, r1, wk.data(), t + 24);
      sha2::Rounds<0, 4>(s, wk.data() + 2 * t + 16);
      NextWords(r3, r0, r1, r2, wk.data(), t + 28);
      sha2::Rounds<4, 4>(s, wk.data() + 2 * t + 24);
    }
    sha2::EightRounds<4, 8>(s, wk.data() + 96);
    sha2::EightRounds<4, 8>(s, wk.data() + 112);
    sha2::AddState(state, s);
    if (pair) {
      s = sha2::LoadState(state);
      for (std::size_t t = 0; t < 64; t += 16) {
        sha2::EightRounds<4, 8>(s, wk.data() + 2 * t + 4);
        sha2::EightRounds<4, 8>(s, wk.data() + 2 * t + 20);
      }
      sha2::AddState(state, s);
    }
    blocks += pair ? 128 : 64;
    count -= pair ? 2 : 1;
  }
}

}  // namespace polysum
