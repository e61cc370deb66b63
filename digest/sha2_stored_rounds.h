#pragma once

// The rounds of SHA-256 and SHA-512 on scalar words (FIPS 180-4, sections 6.2.2 and 6.4.2,
// steps 2 to 4), reading the sums W+K that a message schedule in vector registers stored.
// Only the digest/*_x86.cpp forms include it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace polysum::sha2 {

/// The rotations of Σ0 and Σ1 (FIPS 180-4, sections 4.1.2 and 4.1.3), by word size.
template <class Word>
struct BigSigmas;
template <>
struct BigSigmas<std::uint32_t> {
  static constexpr std::array kA{2, 13, 22};
  static constexpr std::array kE{6, 11, 25};
};
template <>
struct BigSigmas<std::uint64_t> {
  static constexpr std::array kA{28, 34, 39};
  static constexpr std::array kE{14, 18, 41};
};

/// The working variables a to h.
template <class Word>
using Variables = std::array<Word, 8>;

/// The working variables at the start of a block: the chaining words H0 to H7.
template <class Word>
[[gnu::always_inline]] inline Variables<Word> LoadState(const Word* state) {
  Variables<Word> s;
  for (std::size_t i = 0; i < s.size(); ++i) s.at(i) = state[i];
  return s;
}

/// Adds the working variables at the end of a block to the chaining words.
template <class Word>
[[gnu::always_inline]] inline void AddState(Word* state, const Variables<Word>& s) {
  for (std::size_t i = 0; i < s.size(); ++i) state[i] += s.at(i);
}

/// One round, R rounds after the last multiple of 8: the variables stay in place and their
/// names move, so that eight rounds bring them back.
template <std::size_t R, class Word>
[[gnu::always_inline]] inline void Round(Variables<Word>& s, Word wk) {
  constexpr auto& kA = BigSigmas<Word>::kA;
  constexpr auto& kE = BigSigmas<Word>::kE;
  const Word a = s[(8 - R) % 8];
  const Word b = s[(9 - R) % 8];
  const Word c = s[(10 - R) % 8];
  Word& d = s[(11 - R) % 8];
  const Word e = s[(12 - R) % 8];
  const Word f = s[(13 - R) % 8];
  const Word g = s[(14 - R) % 8];
  Word& h = s[(15 - R) % 8];
  const Word sigma1 = std::rotr(e, kE[0]) ^ std::rotr(e, kE[1]) ^ std::rotr(e, kE[2]);
  const Word t1 = h + wk + sigma1 + (g ^ (e & (f ^ g)));
  const Word sigma0 = std::rotr(a, kA[0]) ^ std::rotr(a, kA[1]) ^ std::rotr(a, kA[2]);
  d += t1;
  h = t1 + sigma0 + (b ^ ((a ^ b) & (b ^ c)));
}

/// Rounds R to R+N-1 after the last multiple of 8, reading W+K at wk[0] to wk[N-1].
template <std::size_t R, std::size_t N, class Word>
[[gnu::always_inline]] inline void Rounds(Variables<Word>& s, const Word* wk) {
  Round<R>(s, wk[0]);
  if constexpr (N > 1) Rounds<R + 1, N - 1>(s, wk + 1);
}

/// Eight rounds of one block whose W+K the schedule stored in runs of N words, `Stride`
/// words apart.
template <std::size_t N, std::size_t Stride, class Word>
[[gnu::always_inline]] inline void EightRounds(Variables<Word>& s, const Word* wk) {
  Rounds<0, N>(s, wk);
  Rounds<N, N>(s, wk + Stride);
  if constexpr (N == 2) {
    Rounds<4, 2>(s, wk + 2 * Stride);
    Rounds<6, 2>(s, wk + 3 * Stride);
  }
}

}  // namespace polysum::sha2
