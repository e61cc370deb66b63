// SHA-512's compression function (FIPS 180-4, section 6.4) with its rounds in scalar
// registers and its message schedule computed in AVX-512VL registers (a rotation and a
// three-way exclusive or in one instruction each), two blocks at a time.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/compression_x86.h"
#include "digest/sha2_stored_rounds.h"
#include "digest/sha512_constants.h"

namespace polysum {
namespace {

using Vector = __m256i;
using Variables = sha2::Variables<std::uint64_t>;

// Two consecutive schedule words of each of two blocks: the first block's in the low 128-bit
// half, the second's in the high one.
struct WordPairs {
  Vector words;
};

// The schedule's last 16 words of each block, two to an entry.
using Ring = std::array<WordPairs, 8>;

// The sums W+K of one pair of blocks: round t of the first block at [2t - t % 2], of the
// second 2 words after.
using StoredWords = std::array<std::uint64_t, 160>;

constexpr auto kEight = std::make_index_sequence<8>();

constexpr int kExclusiveOr3 = 0x96;  // the truth table of x ^ y ^ z

[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl"))) inline Vector SmallSigma0(
    Vector x) {
  return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8),
                                   _mm256_srli_epi64(x, 7), kExclusiveOr3);
}

[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl"))) inline Vector SmallSigma1(
    Vector x) {
  return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61),
                                   _mm256_srli_epi64(x, 6), kExclusiveOr3);
}

// Stores words t and t+1 of each block plus their round constants.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void StoreWords(Vector x,
                                                                              std::uint64_t* wk,
                                                                              std::size_t t) {
  const Vector k = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha512RoundConstants.at(t))));
  _mm256_store_si256(reinterpret_cast<Vector*>(wk + 2 * t), _mm256_add_epi64(x, k));
}

// Words 2I and 2I+1 of each block, from the message.
template <std::size_t I>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void LoadWords(
    Ring& ring, std::uint64_t* wk, const unsigned char* first, const unsigned char* second) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * I));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * I));
  const Vector big_endian = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  ring[I].words = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                                      big_endian);
  StoreWords(ring[I].words, wk, 2 * I);
}

// Words t and t+1 of each block, t / 2 being I modulo 8, in place of words t-16 and t-15.
template <std::size_t I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl"))) inline void NextWords(
    Ring& ring, std::uint64_t* wk, std::size_t t) {
  Vector& x = ring[I].words;
  const Vector w15 = _mm256_alignr_epi8(ring[(I + 1) % 8].words, x, 8);
  const Vector w7 = _mm256_alignr_epi8(ring[(I + 5) % 8].words, ring[(I + 4) % 8].words, 8);
  x = _mm256_add_epi64(_mm256_add_epi64(x, SmallSigma0(w15)),
                       _mm256_add_epi64(w7, SmallSigma1(ring[(I + 7) % 8].words)));
  StoreWords(x, wk, t);
}

// Words 0 to 47 of a pair of blocks, before any rounds.
template <std::size_t... I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl"))) inline void FirstWords(
    Ring& ring, StoredWords& wk, const unsigned char* first, const unsigned char* second,
    std::index_sequence<I...> /*entries*/) {
  (LoadWords<I>(ring, wk.data(), first, second), ...);
  (NextWords<I>(ring, wk.data(), 16 + 2 * I), ...);
  (NextWords<I>(ring, wk.data(), 32 + 2 * I), ...);
}

// Rounds t+4I to t+4I+3 of the first block of a pair (t a multiple of 32), beside the
// step for words 48 + t/2 + 2I and the one after of both blocks.
template <std::size_t I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void
FourRoundsOfFirst(Variables& s, Ring& ring, StoredWords& wk, std::size_t t) {
  NextWords<I>(ring, wk.data(), 48 + t / 2 + 2 * I);
  sha2::Rounds<4 * I % 8, 2>(s, wk.data() + 2 * t + 8 * I);
  sha2::Rounds<(4 * I + 2) % 8, 2>(s, wk.data() + 2 * t + 8 * I + 4);
}

// Rounds t+4I to t+4I+3 of the second block of a pair (t-16 a multiple of 32), beside the
// step for words 16 + (t-16)/2 + 2I and the one after of the next pair.
template <std::size_t I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void
FourRoundsOfSecond(Variables& s, Ring& ring, const StoredWords& wk, StoredWords& next_wk,
                   std::size_t t) {
  NextWords<I>(ring, next_wk.data(), 16 + (t - 16) / 2 + 2 * I);
  sha2::Rounds<4 * I % 8, 2>(s, wk.data() + 2 + 2 * t + 8 * I);
  sha2::Rounds<(4 * I + 2) % 8, 2>(s, wk.data() + 2 + 2 * t + 8 * I + 4);
}

// Rounds t to t+31 of the first block, with words 48 + t/2 to 63 + t/2 of its pair.
template <std::size_t... I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void
ThirtyTwoRoundsOfFirst(Variables& s, Ring& ring, StoredWords& wk, std::size_t t,
                       std::index_sequence<I...> /*steps*/) {
  (FourRoundsOfFirst<I>(s, ring, wk, t), ...);
}

// The first block of a pair, whose words 0 to 47 are stored and whose last 16 of them the
// ring holds; computes words 48 to 79 of both blocks beside its rounds.
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void FirstBlock(
    Variables& s, Ring& ring, StoredWords& wk) {
  for (std::size_t t = 0; t < 64; t += 32) ThirtyTwoRoundsOfFirst(s, ring, wk, t, kEight);
  sha2::EightRounds<2, 4>(s, wk.data() + 128);
  sha2::EightRounds<2, 4>(s, wk.data() + 144);
}

// Rounds 0 to 15 of the second block, with words 0 to 15 of the next pair.
template <std::size_t... I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void
SixteenRoundsOfSecond(Variables& s, Ring& ring, const StoredWords& wk, StoredWords& next_wk,
                      const unsigned char* first, const unsigned char* second,
                      std::index_sequence<I...> /*loads*/) {
  ((LoadWords<I>(ring, next_wk.data(), first, second),
    sha2::Rounds<2 * I % 8, 2>(s, wk.data() + 2 + 4 * I)),
   ...);
}

// Rounds t to t+31 of the second block, with words 16 + (t-16)/2 to 31 + (t-16)/2 of the
// next pair.
template <std::size_t... I>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void
ThirtyTwoRoundsOfSecond(Variables& s, Ring& ring, const StoredWords& wk, StoredWords& next_wk,
                        std::size_t t, std::index_sequence<I...> /*steps*/) {
  (FourRoundsOfSecond<I>(s, ring, wk, next_wk, t), ...);
}

// The second block of a pair, computing words 0 to 47 of the next pair beside its rounds.
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,bmi2"))) inline void
SecondBlockAndNext(Variables& s, Ring& ring, const StoredWords& wk, StoredWords& next_wk,
                   const unsigned char* first, const unsigned char* second) {
  SixteenRoundsOfSecond(s, ring, wk, next_wk, first, second, kEight);
  for (std::size_t t = 16; t < 80; t += 32)
    ThirtyTwoRoundsOfSecond(s, ring, wk, next_wk, t, kEight);
}

}  // namespace

__attribute__((target("avx2,avx512f,avx512vl,bmi2"))) void Sha512BlocksAvx512(
    std::uint64_t* state, const unsigned char* blocks, std::size_t count) {
  // The schedule runs one pair of blocks ahead of the rounds, so that its steps spread over
  // both blocks' rounds: 1.01 to 1.02 times the speed of computing it within the first
  // block's rounds under clang 14, 0.99 under GCC 12, -O2 or -O3 (Zen 5, in process,
  // 8192-byte updates); the ring and its temporaries need AVX-512's 32 registers. A last
  // block without a partner is loaded into both halves and its rounds run once.
  if (count == 0) return;
  alignas(32) std::array<StoredWords, 2> wk;
  Ring ring;
  FirstWords(ring, wk[0], blocks, count > 1 ? blocks + 128 : blocks, kEight);
  for (std::size_t n = 0;; n ^= 1) {
    Variables s = sha2::LoadState(state);
    FirstBlock(s, ring, wk[n]);
    sha2::AddState(state, s);
    if (count == 1) return;
    blocks += 256;
    count -= 2;
    s = sha2::LoadState(state);
    if (count == 0) {
      for (std::size_t t = 0; t < 80; t += 16) {
        sha2::EightRounds<2, 4>(s, wk[n].data() + 2 * t + 2);
        sha2::EightRounds<2, 4>(s, wk[n].data() + 2 * t + 18);
      }
      sha2::AddState(state, s);
      return;
    }
    SecondBlockAndNext(s, ring, wk[n], wk[n ^ 1], blocks, count > 1 ? blocks + 128 : blocks);
    sha2::AddState(state, s);
  }
}

}  // namespace polysum
