// SHA-512 on 32-bit x86 with its 64-bit words in SSE2 registers, where the general
// registers would need a pair for each word and carries between them (FIPS 180-4, 6.4).
// The rounds use the low lane alone; the message schedule fills both, two words a step.
#include <emmintrin.h>

#include <array>

#include "digest/compression_x86.h"
#include "digest/sha512_constants.h"

namespace polysum {
namespace {

// The attribute lets a function use SSE2 intrinsics even where the rest of the build does not
// assume SSE2. Each function here that handles __m128i carries it, which also lets the small
// helpers be inlined into their callers.
#define POLYSUM_SSE2_TARGET __attribute__((target("sse2")))

template <int kBits>
POLYSUM_SSE2_TARGET inline __m128i RotateRight(__m128i x) {
  // SSE2 has no 64-bit rotate, so two shifts supply the two parts, in both lanes at once.
  return _mm_or_si128(_mm_srli_epi64(x, kBits), _mm_slli_epi64(x, 64 - kBits));
}

POLYSUM_SSE2_TARGET inline __m128i Xor(__m128i x, __m128i y, __m128i z) {
  return _mm_xor_si128(_mm_xor_si128(x, y), z);
}

// FIPS 180-4, 4.1.3.
POLYSUM_SSE2_TARGET inline __m128i BigSigma0(__m128i x) {
  return Xor(RotateRight<28>(x), RotateRight<34>(x), RotateRight<39>(x));
}
POLYSUM_SSE2_TARGET inline __m128i BigSigma1(__m128i x) {
  return Xor(RotateRight<14>(x), RotateRight<18>(x), RotateRight<41>(x));
}
POLYSUM_SSE2_TARGET inline __m128i SmallSigma0(__m128i x) {
  return Xor(RotateRight<1>(x), RotateRight<8>(x), _mm_srli_epi64(x, 7));
}
POLYSUM_SSE2_TARGET inline __m128i SmallSigma1(__m128i x) {
  return Xor(RotateRight<19>(x), RotateRight<61>(x), _mm_srli_epi64(x, 6));
}

// Two big-endian words, each into its lane.
POLYSUM_SSE2_TARGET inline __m128i LoadBigEndian(const unsigned char* bytes) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // SSE2 has no general byte shuffle, so the reversal takes two steps: swap the bytes within each
  // 16-bit unit, then reverse the four units of each half (0x1B picks units 3, 2, 1, 0). Bytes 01
  // 02 03 04 05 06 07 08 become 02 01 04 03 06 05 08 07, then 08 07 06 05 04 03 02 01, which the
  // little-endian lane reads as 0x0102030405060708.
  const __m128i bytes_swapped = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(bytes_swapped, 0x1B), 0x1B);
}

POLYSUM_SSE2_TARGET inline __m128i Load(const std::uint64_t* words) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}

// W[t] + K[t] for the 80 rounds of one block.
POLYSUM_SSE2_TARGET inline void Schedule(const unsigned char* block,
                                         std::array<std::uint64_t, 80>& w,
                                         std::array<std::uint64_t, 80>& wk) {
  for (std::size_t t = 0; t < 16; t += 2) {
    const __m128i words = LoadBigEndian(block + 8 * t);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&w[t]), words);
    // The sums go to an array of their own because later schedule words are derived from W without
    // K.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&wk[t]),
                     _mm_add_epi64(words, Load(&kSha512RoundConstants[t])));
  }
  // Two words a step is the widest that works: W[t + 1] needs W[t - 1], which the step before has
  // stored, while a third word would need W[t] from this same step. At t = 16 the loads take words
  // 14-15, 9-10, 1-2 and 0-1; those starting at an odd index are why Load must accept unaligned
  // addresses.
  for (std::size_t t = 16; t < 80; t += 2) {
    const __m128i words =
        _mm_add_epi64(_mm_add_epi64(SmallSigma1(Load(&w[t - 2])), Load(&w[t - 7])),
                      _mm_add_epi64(SmallSigma0(Load(&w[t - 15])), Load(&w[t - 16])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&w[t]), words);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&wk[t]),
                     _mm_add_epi64(words, Load(&kSha512RoundConstants[t])));
  }
}

// One round, the working variables named as they stand at round t; the caller renames them
// for the next round instead of moving them.
POLYSUM_SSE2_TARGET inline void Round(__m128i a, __m128i b, __m128i c, __m128i& d, __m128i e,
                                      __m128i f, __m128i g, __m128i& h, std::uint64_t wk) {
  // Takes the bits of f where e is 1 and those of g where e is 0, without needing the complement
  // of e.
  const __m128i ch = _mm_xor_si128(_mm_and_si128(_mm_xor_si128(f, g), e), g);
  // The 8-byte load brings in this round's sum alone and clears the upper lane. t1 must be taken
  // before h is overwritten below.
  const __m128i t1 =
      _mm_add_epi64(_mm_add_epi64(h, BigSigma1(e)),
                    _mm_add_epi64(ch, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&wk))));
  // A bit is set when at least two of a, b and c have it: either a and b both do, or c and one of
  // them.
  const __m128i maj = _mm_or_si128(_mm_and_si128(a, b), _mm_and_si128(c, _mm_or_si128(a, b)));
  // d now holds the next round's e, and h its a; the other six variables keep their values and
  // only change names.
  d = _mm_add_epi64(d, t1);
  h = _mm_add_epi64(t1, _mm_add_epi64(BigSigma0(a), maj));
}

}  // namespace

// `state` is eight words and `blocks` is `count` times 128 bytes, with no alignment needed. The
// state stays in registers or locals between blocks and is written back once at the end, so a
// count of 0 leaves its values as they were.
POLYSUM_SSE2_TARGET void Sha512BlocksSse2(std::uint64_t* state, const unsigned char* blocks,
                                          std::size_t count) {
  // A lambda is a function of its own, so it states the target attribute again.
  const auto load = [state](std::size_t i) POLYSUM_SSE2_TARGET {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(state + i));
  };
  __m128i a = load(0);
  __m128i b = load(1);
  __m128i c = load(2);
  __m128i d = load(3);
  __m128i e = load(4);
  __m128i f = load(5);
  __m128i g = load(6);
  __m128i h = load(7);
  std::array<std::uint64_t, 80> w{};
  std::array<std::uint64_t, 80> wk{};
  for (; count > 0; --count, blocks += 128) {
    Schedule(blocks, w, wk);
    // The rounds overwrite all eight variables, and the block's result is their final values added
    // to these starting ones.
    const __m128i saved_a = a;
    const __m128i saved_b = b;
    const __m128i saved_c = c;
    const __m128i saved_d = d;
    const __m128i saved_e = e;
    const __m128i saved_f = f;
    const __m128i saved_g = g;
    const __m128i saved_h = h;
    // Each call shifts the arguments by one place: the first leaves the new a in h and the new e
    // in d, so the second passes h first and d fifth. After eight calls every name is back in its
    // place, and as 80 is a multiple of 8 the additions below pair each variable with its own
    // saved value.
    for (std::size_t t = 0; t < 80; t += 8) {
      Round(a, b, c, d, e, f, g, h, wk.at(t));
      Round(h, a, b, c, d, e, f, g, wk.at(t + 1));
      Round(g, h, a, b, c, d, e, f, wk.at(t + 2));
      Round(f, g, h, a, b, c, d, e, wk.at(t + 3));
      Round(e, f, g, h, a, b, c, d, wk.at(t + 4));
      Round(d, e, f, g, h, a, b, c, wk.at(t + 5));
      Round(c, d, e, f, g, h, a, b, wk.at(t + 6));
      Round(b, c, d, e, f, g, h, a, wk.at(t + 7));
    }
    a = _mm_add_epi64(a, saved_a);
    b = _mm_add_epi64(b, saved_b);
    c = _mm_add_epi64(c, saved_c);
    d = _mm_add_epi64(d, saved_d);
    e = _mm_add_epi64(e, saved_e);
    f = _mm_add_epi64(f, saved_f);
    g = _mm_add_epi64(g, saved_g);
    h = _mm_add_epi64(h, saved_h);
  }
  const auto store = [state](std::size_t i, __m128i x) POLYSUM_SSE2_TARGET {
    // Writes the low 8 bytes only, so storing word 7 does not run past the end of the state.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(state + i), x);
  };
  store(0, a);
  store(1, b);
  store(2, c);
  store(3, d);
  store(4, e);
  store(5, f);
  store(6, g);
  store(7, h);
}

}  // namespace polysum
