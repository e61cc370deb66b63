#pragma once

// The compression function that SHA-256 and SHA-512 share (FIPS 180-4, sections 6.2 and
// 6.4), over their word and its rotations, in portable C++. Only digest/sha256.cpp and
// digest/sha512.cpp include this header.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

#include "digest/byte_order.h"

namespace polysum::sha2 {

/// The rotations and shifts of one member of the family: those of the functions
/// Σ0, Σ1, σ0 and σ1 (FIPS 180-4, sections 4.1.2 and 4.1.3).
struct Shifts {
  std::array<int, 3> big_sigma0;
  std::array<int, 3> big_sigma1;
  std::array<int, 3> small_sigma0;  ///< Two rotations and a shift.
  std::array<int, 3> small_sigma1;  ///< Two rotations and a shift.
};

template <class Word, const Shifts& kShifts>
struct Family {
  using Variables = std::array<Word, 8>;  ///< The working variables a to h.
  using Schedule = std::array<Word, 16>;  ///< The last 16 words of the message schedule.

  // An empty barrier: the optimiser takes `value` as made here and cannot fold the sum
  // behind it into the additions after it. Clang otherwise moves the round constant to the
  // end of t1 and adds it twice, once for e and once for a, after the terms that wait on e.
  // With the barrier, clang 14's build runs 1.04x as fast for SHA-256 (0.913 to 0.950 of
  // OpenSSL's plain-integer speed) and 1.03x for SHA-512 (0.903 to 0.928) on x86_64, and
  // 1.02x for SHA-256 on i386 (0.949 to 0.963); GCC 12's SHA-512 gains 1.03x on x86_64
  // (0.932 to 0.960), its other figures are unchanged. A word held in a register pair is
  // left alone: there it cost GCC's i386 SHA-512 2.5%. (AMD EPYC, Zen 5; medians of four
  // runs side by side on two cores, `OPENSSL_ia32cap='~0x18000A0007800000:0' taskset -c 12
  // bench/polysum_forms_speed 21`.)
  [[gnu::always_inline]] static Word Settled(Word value) {
    if constexpr (sizeof(Word) <= sizeof(void*)) asm("" : "+r"(value));
    return value;
  }

  static constexpr Word BigSigma(Word x, const std::array<int, 3>& r) {
    return std::rotr(x, r[0]) ^ std::rotr(x, r[1]) ^ std::rotr(x, r[2]);
  }
  static constexpr Word SmallSigma(Word x, const std::array<int, 3>& r) {
    return std::rotr(x, r[0]) ^ std::rotr(x, r[1]) ^ (x >> r[2]);
  }

  // Round t of a group of 16, over variables that rotate by one place a round instead of
  // being moved: a is at index -t mod 8, b at 1 - t, and so on, so every index is a
  // constant and the variables stay in registers. With `kExpand` the round first computes
  // its schedule word from the 16 before it, which the ring holds. `b_xor_c` comes from
  // the round before, whose a and b are this round's b and c.
  template <std::size_t kT, bool kExpand>
  [[gnu::always_inline]] static void Round(Variables& v, Schedule& w, const Word* k,
                                           Word& b_xor_c) {
    constexpr auto kAt = [](std::size_t n) { return (n + 8 - kT % 8) % 8; };
    if constexpr (kExpand) {
      w[kT] += SmallSigma(w[(kT + 14) % 16], kShifts.small_sigma1) + w[(kT + 9) % 16] +
               SmallSigma(w[(kT + 1) % 16], kShifts.small_sigma0);
    }
    const Word a = v[kAt(0)];
    const Word b = v[kAt(1)];
    const Word e = v[kAt(4)];
    const Word f = v[kAt(5)];
    const Word g = v[kAt(6)];
    // h, the constant and the schedule word are known before e is: added first, they wait
    // on nothing, and the barrier keeps them together. Ch and Maj take one operation fewer
    // than as the standard writes them, Maj a second one fewer by the XOR it shares with the
    // next round.
    const Word t1 =
        Settled(v[kAt(7)] + k[kT] + w[kT]) + BigSigma(e, kShifts.big_sigma1) + (g ^ (e & (f ^ g)));
    const Word a_xor_b = a ^ b;
    const Word t2 = BigSigma(a, kShifts.big_sigma0) + (b ^ (a_xor_b & b_xor_c));
    b_xor_c = a_xor_b;
    v[kAt(3)] += t1;
    v[kAt(7)] = t1 + t2;
  }

  template <bool kExpand, std::size_t... kT>
  [[gnu::always_inline]] static void Rounds(Variables& v, Schedule& w, const Word* k, Word& b_xor_c,
                                            std::index_sequence<kT...> /*rounds*/) {
    (Round<kT, kExpand>(v, w, k, b_xor_c), ...);
  }

  /// Applies `count` blocks to `state`, with the round constants `k` (64 or 80 of them).
  template <std::size_t kRounds>
  static void Compress(Word* state, const unsigned char* blocks, std::size_t count,
                       const std::array<Word, kRounds>& k) {
    static_assert(kRounds % 16 == 0);
    for (; count > 0; --count, blocks += 16 * sizeof(Word)) {
      Schedule w{};
      for (std::size_t t = 0; t < w.size(); ++t) {
        w[t] = LoadWord<Word, ByteOrder::kBig>(blocks + t * sizeof(Word));
      }
      Variables v{};
      std::copy(state, state + v.size(), v.begin());
      Word b_xor_c = v[1] ^ v[2];
      Rounds<false>(v, w, k.data(), b_xor_c, std::make_index_sequence<16>());
      for (std::size_t t = 16; t < kRounds; t += 16) {
        Rounds<true>(v, w, k.data() + t, b_xor_c, std::make_index_sequence<16>());
      }
      for (std::size_t i = 0; i < v.size(); ++i) state[i] += v[i];
    }
  }
};

}  // namespace polysum::sha2
