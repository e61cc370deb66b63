// SHA-1's compression function in portable C++ (FIPS 180-4, section 6.1).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "digest/byte_order.h"
#include "digest/compression.h"

namespace polysum {
namespace {

using Word = std::uint32_t;
using Variables = std::array<Word, 5>;  // a to e
using Schedule = std::array<Word, 16>;  // the last 16 words of the message schedule

// One constant for each 20 rounds (FIPS 180-4, section 4.2.1).
constexpr std::array<Word, 4> kRoundConstants = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

// The function of each 20 rounds (section 4.1.1): Ch, Parity, Maj, Parity; Ch and Maj in
// one operation fewer than as the standard writes them.
template <std::size_t kT>
constexpr Word RoundFunction(Word b, Word c, Word d) {
  if constexpr (kT < 20) {
    return d ^ (b & (c ^ d));
  } else if constexpr (kT < 40 || kT >= 60) {
    return b ^ c ^ d;
  } else {
    return (b & c) | (d & (b | c));
  }
}

// Round t, over variables that rotate by one place a round instead of being moved: a is
// at index -t mod 5, b at 1 - t, and so on. All 80 rounds are written out, since the
// variables come back to their places only every 5 rounds, the ring of schedule words
// every 16 and the round function changes every 20: only then is every index a constant.
template <std::size_t kT>
[[gnu::always_inline]] inline void Round(Variables& v, Schedule& w) {
  constexpr auto kAt = [](std::size_t n) { return (n + 5 - kT % 5) % 5; };
  constexpr std::size_t kW = kT % 16;
  if constexpr (kT >= 16) {
    w[kW] = std::rotl(w[(kT + 13) % 16] ^ w[(kT + 8) % 16] ^ w[(kT + 2) % 16] ^ w[kW], 1);
  }
  const Word b = v[kAt(1)];
  v[kAt(4)] += std::rotl(v[kAt(0)], 5) + RoundFunction<kT>(b, v[kAt(2)], v[kAt(3)]) +
               kRoundConstants[kT / 20] + w[kW];
  v[kAt(1)] = std::rotl(b, 30);
}

template <std::size_t... kT>
[[gnu::always_inline]] inline void Rounds(Variables& v, Schedule& w,
                                          std::index_sequence<kT...> /*rounds*/) {
  (Round<kT>(v, w), ...);
}

}  // namespace

void Sha1Blocks(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    Schedule w{};
    for (std::size_t t = 0; t < w.size(); ++t) w[t] = LoadBig32(blocks + 4 * t);
    Variables v{};
    std::copy(state, state + v.size(), v.begin());
    Rounds(v, w, std::make_index_sequence<80>());
    for (std::size_t i = 0; i < v.size(); ++i) state[i] += v[i];
  }
}

}  // namespace polysum
