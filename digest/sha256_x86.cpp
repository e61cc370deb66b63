// SHA-256 through the SHA instructions (Intel's Software Developer's Manual, vol. 2:
// SHA256RNDS2, SHA256MSG1, SHA256MSG2), which hold the working variables as the two
// vectors ABEF and CDGH, A in the highest lane.
#include <immintrin.h>

#include "digest/compression_x86.h"
#include "digest/sha256_constants.h"

namespace polysum {
namespace {

#define POLYSUM_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Four rounds from W[t..t+3] (the low lane holding W[t]) and their constants.
POLYSUM_SHA_TARGET inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i message,
                                          std::size_t t) {
  const __m128i wk = _mm_add_epi32(
      message, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha256RoundConstants[t])));
  // Two rounds write the new ABEF, and the old ABEF is then the new CDGH.
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

// W[t..t+3] from the four vectors before them, oldest first.
POLYSUM_SHA_TARGET inline __m128i NextMessage(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
  const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
  return _mm_sha256msg2_epu32(partial, w3);
}

// Rounds t to t + 15, each four computing their message words from the four vectors before
// them, which `w0` to `w3` hold, oldest first, and then hold again.
POLYSUM_SHA_TARGET inline void SixteenRounds(__m128i& abef, __m128i& cdgh, __m128i& w0, __m128i& w1,
                                             __m128i& w2, __m128i& w3, std::size_t t) {
  w0 = NextMessage(w0, w1, w2, w3);
  FourRounds(abef, cdgh, w0, t);
  w1 = NextMessage(w1, w2, w3, w0);
  FourRounds(abef, cdgh, w1, t + 4);
  w2 = NextMessage(w2, w3, w0, w1);
  FourRounds(abef, cdgh, w2, t + 8);
  w3 = NextMessage(w3, w0, w1, w2);
  FourRounds(abef, cdgh, w3, t + 12);
}

// H0..H7 (the lowest lane first in memory) as ABEF and CDGH.
POLYSUM_SHA_TARGET inline void LoadState(const std::uint32_t* state, __m128i& abef, __m128i& cdgh) {
  const __m128i badc =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  const __m128i hgfe =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  abef = _mm_alignr_epi8(badc, hgfe, 8);
  cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);
}

POLYSUM_SHA_TARGET inline void StoreState(std::uint32_t* state, __m128i abef, __m128i cdgh) {
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, ghcd, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(ghcd, feba, 8));
}

}  // namespace

POLYSUM_SHA_TARGET void Sha256BlocksSha(std::uint32_t* state, const unsigned char* blocks,
                                        std::size_t count) {
  // Each word of a block is big-endian.
  const __m128i byte_swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  const auto load = [&](std::size_t offset) POLYSUM_SHA_TARGET {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + offset)),
                            byte_swap);
  };
  // The state before each block is read back from `state` when the block is done rather
  // than kept in registers beside the rounds: with the eight vector registers of 32-bit x86,
  // gcc spilled it and then took the rounds' first input from the spill, a store and a load
  // on their critical path: 1.06x libcrypto's time with gcc 12, 1.00x now, as clang 14's
  // build was either way (i386 on Zen 5, in process, 8192-byte updates, one pinned core).
  __m128i abef{};
  __m128i cdgh{};
  LoadState(state, abef, cdgh);
  for (; count > 0; --count, blocks += 64) {
    __m128i w0 = load(0);
    __m128i w1 = load(16);
    __m128i w2 = load(32);
    __m128i w3 = load(48);
    FourRounds(abef, cdgh, w0, 0);
    FourRounds(abef, cdgh, w1, 4);
    FourRounds(abef, cdgh, w2, 8);
    FourRounds(abef, cdgh, w3, 12);
    for (std::size_t t = 16; t < 64; t += 16) SixteenRounds(abef, cdgh, w0, w1, w2, w3, t);
    __m128i saved_abef{};
    __m128i saved_cdgh{};
    LoadState(state, saved_abef, saved_cdgh);
    abef = _mm_add_epi32(abef, saved_abef);
    cdgh = _mm_add_epi32(cdgh, saved_cdgh);
    StoreState(state, abef, cdgh);
  }
}

}  // namespace polysum
