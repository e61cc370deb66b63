#pragma once

// SHA-512's rounds on scalar words (FIPS 180-4, section 6.4.2, steps 2 to 4), reading the
// sums W+K that a message schedule in vector registers stored. Only the digest/*_x86.cpp
// forms include it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "digest/sha512_constants.h"

namespace polysum {

/// The working variables a to h.
using Sha512Words = std::array<std::uint64_t, 8>;

/// The working variables at the start of a block: the chaining words H0 to H7.
[[gnu::always_inline]] inline Sha512Words LoadState(const std::uint64_t* state) {
  Sha512Words s;
  for (std::size_t i = 0; i < s.size(); ++i) s.at(i) = state[i];
  return s;
}

/// Adds the working variables at the end of a block to the chaining words.
[[gnu::always_inline]] inline void AddState(std::uint64_t* state, const Sha512Words& s) {
  for (std::size_t i = 0; i < s.size(); ++i) state[i] += s.at(i);
}

/// One round, R rounds after the last multiple of 8: the variables stay in place and their
/// names move, so that eight rounds bring them back.
template <std::size_t R>
[[gnu::always_inline]] inline void Sha512Round(Sha512Words& s, std::uint64_t wk) {
  const std::uint64_t a = s[(8 - R) % 8];
  const std::uint64_t b = s[(9 - R) % 8];
  const std::uint64_t c = s[(10 - R) % 8];
  std::uint64_t& d = s[(11 - R) % 8];
  const std::uint64_t e = s[(12 - R) % 8];
  const std::uint64_t f = s[(13 - R) % 8];
  const std::uint64_t g = s[(14 - R) % 8];
  std::uint64_t& h = s[(15 - R) % 8];
  const std::uint64_t sigma1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
  const std::uint64_t t1 = h + wk + sigma1 + (g ^ (e & (f ^ g)));
  const std::uint64_t sigma0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
  d += t1;
  h = t1 + sigma0 + (b ^ ((a ^ b) & (b ^ c)));
}

/// Rounds R and R+1 after the last multiple of 8, reading W+K at wk[0] and wk[1].
template <std::size_t R>
[[gnu::always_inline]] inline void TwoRounds(Sha512Words& s, const std::uint64_t* wk) {
  Sha512Round<R>(s, wk[0]);
  Sha512Round<R + 1>(s, wk[1]);
}

/// Eight rounds of one block, round t reading W+K at wk[t / 2 * Stride + t % 2]: pairs of
/// words as the schedule stored them, `Stride` words apart.
template <std::size_t Stride>
[[gnu::always_inline]] inline void EightRounds(Sha512Words& s, const std::uint64_t* wk) {
  TwoRounds<0>(s, wk);
  TwoRounds<2>(s, wk + Stride);
  TwoRounds<4>(s, wk + 2 * Stride);
  TwoRounds<6>(s, wk + 3 * Stride);
}

}  // namespace polysum
