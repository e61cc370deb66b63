// SHA-1 through the SHA instructions (Intel's Software Developer's Manual, vol. 2:
// SHA1RNDS4, SHA1NEXTE, SHA1MSG1, SHA1MSG2), which hold A B C D in one vector, A in the
// highest lane, and take E added to the highest of the next four message words.
#include <immintrin.h>

#include "digest/compression_x86.h"

namespace polysum {
namespace {

#define POLYSUM_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Four rounds of stage kStage (rounds 20 kStage to 20 kStage + 19, whose f and K the
// immediate picks) from their message words. `before` holds A B C D as they were four
// rounds ago, whose A, rotated, is E now: SHA1NEXTE adds it to the message words.
template <int kStage>
POLYSUM_SHA_TARGET inline void FourRounds(__m128i& abcd, __m128i& before, __m128i message) {
  const __m128i e_message = _mm_sha1nexte_epu32(before, message);
  before = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e_message, kStage);
}

// W[t..t+3] (W[t] in the highest lane) from the four vectors before them, oldest first.
POLYSUM_SHA_TARGET inline __m128i NextMessage(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
  return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2), w3);
}

// Sixteen rounds, each four computing their message words from the four vectors before
// them, which `w0` to `w3` hold, oldest first, and then hold again.
template <int kStage0, int kStage1, int kStage2, int kStage3>
POLYSUM_SHA_TARGET inline void SixteenRounds(__m128i& abcd, __m128i& before, __m128i& w0,
                                             __m128i& w1, __m128i& w2, __m128i& w3) {
  w0 = NextMessage(w0, w1, w2, w3);
  FourRounds<kStage0>(abcd, before, w0);
  w1 = NextMessage(w1, w2, w3, w0);
  FourRounds<kStage1>(abcd, before, w1);
  w2 = NextMessage(w2, w3, w0, w1);
  FourRounds<kStage2>(abcd, before, w2);
  w3 = NextMessage(w3, w0, w1, w2);
  FourRounds<kStage3>(abcd, before, w3);
}

// H0..H3 as A B C D, A in the highest lane.
POLYSUM_SHA_TARGET inline __m128i LoadAbcd(const std::uint32_t* state) {
  return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
}

// H4 as E in the highest lane, the others 0.
POLYSUM_SHA_TARGET inline __m128i LoadE(const std::uint32_t* state) {
  return _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
}

}  // namespace

POLYSUM_SHA_TARGET void Sha1BlocksSha(std::uint32_t* state, const unsigned char* blocks,
                                      std::size_t count) {
  // The block's words are big-endian and W[0] goes in the highest lane: all 16 bytes reversed.
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const auto load = [&](std::size_t offset) POLYSUM_SHA_TARGET {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + offset)),
                            reverse);
  };
  // The state before each block is read back from `state` when the block is done rather
  // than kept in a register beside the rounds: with the eight vector registers of 32-bit x86,
  // both compilers spilled it and then took the rounds' first input from the spill, a store
  // and a load on their critical path: 1.07x libcrypto's time with clang 14 and 1.04x with
  // gcc 12, 1.00x both now (i386 on Zen 5, in process, 8192-byte updates, one pinned core).
  __m128i abcd = LoadAbcd(state);
  __m128i e = LoadE(state);
  for (; count > 0; --count, blocks += 64) {
    __m128i w0 = load(0);
    __m128i w1 = load(16);
    __m128i w2 = load(32);
    __m128i w3 = load(48);
    __m128i before = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, w0), 0);
    FourRounds<0>(abcd, before, w1);
    FourRounds<0>(abcd, before, w2);
    FourRounds<0>(abcd, before, w3);
    SixteenRounds<0, 1, 1, 1>(abcd, before, w0, w1, w2, w3);
    SixteenRounds<1, 1, 2, 2>(abcd, before, w0, w1, w2, w3);
    SixteenRounds<2, 2, 2, 3>(abcd, before, w0, w1, w2, w3);
    SixteenRounds<3, 3, 3, 3>(abcd, before, w0, w1, w2, w3);
    // E after the last four rounds, added to its value before the block.
    e = _mm_sha1nexte_epu32(before, LoadE(state));
    abcd = _mm_add_epi32(abcd, LoadAbcd(state));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
  }
}

}  // namespace polysum
