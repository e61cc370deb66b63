// SHA-512's compression function (FIPS 180-4, section 6.4) with its rounds in scalar
// registers and its message schedule computed in AVX2 registers, two blocks at a time.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "digest/compression_x86.h"
#include "digest/sha2_stored_rounds.h"
#include "digest/sha512_constants.h"

namespace polysum {
namespace {

using Vector = __m256i;
using Variables = sha2::Variables<std::uint64_t>;

// Each vector holds two consecutive schedule words of one block in each 128-bit half: the
// first block in the low half, the second in the high one.
__attribute__((target("avx2"))) Vector LoadWords(const unsigned char* first,
                                                 const unsigned char* second) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
  const Vector both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  const Vector big_endian = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  return _mm256_shuffle_epi8(both, big_endian);
}

template <int Bits>
__attribute__((target("avx2"))) Vector RotateRight(Vector x) {
  return _mm256_or_si256(_mm256_srli_epi64(x, Bits), _mm256_slli_epi64(x, 64 - Bits));
}

__attribute__((target("avx2"))) Vector SmallSigma0(Vector x) {
  return _mm256_xor_si256(_mm256_xor_si256(RotateRight<1>(x), RotateRight<8>(x)),
                          _mm256_srli_epi64(x, 7));
}

__attribute__((target("avx2"))) Vector SmallSigma1(Vector x) {
  return _mm256_xor_si256(_mm256_xor_si256(RotateRight<19>(x), RotateRight<61>(x)),
                          _mm256_srli_epi64(x, 6));
}

// Stores words t and t+1 of each block plus their round constants.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void StoreWords(Vector x,
                                                                              std::uint64_t* wk,
                                                                              std::size_t t) {
  const Vector k = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha512RoundConstants.at(t))));
  _mm256_store_si256(reinterpret_cast<Vector*>(wk + 2 * t), _mm256_add_epi64(x, k));
}

// One step of the schedule: x holds words t-16 and t-15 of each block, x1 the two after
// them, and so on; x becomes words t and t+1, and their sums with K are stored.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void NextWords(
    Vector& x, Vector x1, Vector x4, Vector x5, Vector x7, std::uint64_t* wk, std::size_t t) {
  const Vector w15 = _mm256_alignr_epi8(x1, x, 8);
  const Vector w7 = _mm256_alignr_epi8(x5, x4, 8);
  x = _mm256_add_epi64(_mm256_add_epi64(x, SmallSigma0(w15)),
                       _mm256_add_epi64(w7, SmallSigma1(x7)));
  StoreWords(x, wk, t);
}

}  // namespace

__attribute__((target("avx2,bmi2"))) void Sha512BlocksAvx2(std::uint64_t* state,
                                                           const unsigned char* blocks,
                                                           std::size_t count) {
  // W+K of round t: of the first block at wk[2t - t % 2], of the second 2 words after. The
  // first block's rounds compute the schedule of both beside them; the second's only read
  // it. Run one pair ahead, as the AVX-512 form runs it, the schedule spills out of AVX2's
  // 16 registers: 0.70 to 0.74 times this form's speed under clang 14 and GCC 12 -O3 (Zen 5,
  // in process, 8192-byte updates). A last block without a partner is loaded into both
  // halves and its rounds run once.
  alignas(32) std::array<std::uint64_t, 160> wk;
  while (count > 0) {
    const bool pair = count > 1;
    const unsigned char* second = pair ? blocks + 128 : blocks;
    Vector r0 = LoadWords(blocks, second);
    Vector r1 = LoadWords(blocks + 16, second + 16);
    Vector r2 = LoadWords(blocks + 32, second + 32);
    Vector r3 = LoadWords(blocks + 48, second + 48);
    Vector r4 = LoadWords(blocks + 64, second + 64);
    Vector r5 = LoadWords(blocks + 80, second + 80);
    Vector r6 = LoadWords(blocks + 96, second + 96);
    Vector r7 = LoadWords(blocks + 112, second + 112);
    StoreWords(r0, wk.data(), 0);
    StoreWords(r1, wk.data(), 2);
    StoreWords(r2, wk.data(), 4);
    StoreWords(r3, wk.data(), 6);
    StoreWords(r4, wk.data(), 8);
    StoreWords(r5, wk.data(), 10);
    StoreWords(r6, wk.data(), 12);
    StoreWords(r7, wk.data(), 14);
    Variables s = sha2::LoadState(state);
    for (std::size_t t = 0; t < 64; t += 16) {
      NextWords(r0, r1, r4, r5, r7, wk.data(), t + 16);
      sha2::Rounds<0, 2>(s, wk.data() + 2 * t + 0);
      NextWords(r1, r2, r5, r6, r0, wk.data(), t + 18);
      sha2::Rounds<2, 2>(s, wk.data() + 2 * t + 4);
      NextWords(r2, r3, r6, r7, r1, wk.data(), t + 20);
      sha2::Rounds<4, 2>(s, wk.data() + 2 * t + 8);
      NextWords(r3, r4, r7, r0, r2, wk.data(), t + 22);
      sha2::Rounds<6, 2>(s, wk.data() + 2 * t + 12);
      NextWords(r4, r5, r0, r1, r3, wk.data(), t + 24);
      sha2::Rounds<0, 2>(s, wk.data() + 2 * t + 16);
      NextWords(r5, r6, r1, r2, r4, wk.data(), t + 26);
      sha2::Rounds<2, 2>(s, wk.data() + 2 * t + 20);
      NextWords(r6, r7, r2, r3, r5, wk.data(), t + 28);
      sha2::Rounds<4, 2>(s, wk.data() + 2 * t + 24);
      NextWords(r7, r0, r3, r4, r6, wk.data(), t + 30);
      sha2::Rounds<6, 2>(s, wk.data() + 2 * t + 28);
    }
    sha2::EightRounds<2, 4>(s, wk.data() + 128);
    sha2::EightRounds<2, 4>(s, wk.data() + 144);
    sha2::AddState(state, s);
    if (pair) {
      s = sha2::LoadState(state);
      for (std::size_t t = 0; t < 80; t += 16) {
        sha2::EightRounds<2, 4>(s, wk.data() + 2 * t + 2);
        sha2::EightRounds<2, 4>(s, wk.data() + 2 * t + 18);
      }
      sha2::AddState(state, s);
    }
    blocks += pair ? 256 : 128;
    count -= pair ? 2 : 1;
  }
}

}  // namespace polysum
