// The speeds in the comments below are times of SHA-3 built for i386 and run natively on an
// AMD EPYC (Zen 5, under KVM), by GCC 12 and by clang 14, against this file as it is: the
// median of 60 ratios (four tools, 15 runs of each build in turn) of
// `taskset -c 6 polysum_sha3_speed 3 16` (bench/sha3_speed.cpp).
#include "digest/keccak_interleaved32.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "digest/keccak_constants.h"

namespace polysum {
namespace {

using keccak::kComplementedLanes;
using keccak::kRotationOffsets;
using keccak::kRoundConstants;

using Word = std::uint32_t;

constexpr int Mod5(int value) {
  return ((value % 5) + 5) % 5;
}

constexpr int LaneIndex(int x, int y) {
  return Mod5(x) + 5 * Mod5(y);
}

// The bits of `word` at the positions in `mask` trade places with those `shift` above them.
constexpr Word SwapBits(Word word, Word mask, int shift) {
  const Word differ = (word ^ (word >> shift)) & mask;
  return word ^ differ ^ (differ << shift);
}

// Gathers the even-numbered bits of `word` in its low half and the odd-numbered ones in its
// high half, each in their order.
constexpr Word SeparateBits(Word word) {
  word = SwapBits(word, 0x22222222, 1);
  word = SwapBits(word, 0x0C0C0C0C, 2);
  word = SwapBits(word, 0x00F000F0, 4);
  return SwapBits(word, 0x0000FF00, 8);
}

// The inverse of SeparateBits.
constexpr Word MergeBits(Word word) {
  word = SwapBits(word, 0x0000FF00, 8);
  word = SwapBits(word, 0x00F000F0, 4);
  word = SwapBits(word, 0x0C0C0C0C, 2);
  return SwapBits(word, 0x22222222, 1);
}
static_assert(SeparateBits(0x55555555) == 0x0000FFFF && SeparateBits(0x00000006) == 0x00010002);
static_assert(MergeBits(SeparateBits(0x9E3779B9)) == 0x9E3779B9);

struct Halves {
  Word even;
  Word odd;
};

// The lane's halves from its two words, each with its bits separated.
constexpr Halves JoinSeparated(Word low, Word high) {
  return {(low & 0xFFFF) | (high << 16), (low >> 16) | (high & 0xFFFF0000)};
}

constexpr Halves Interleave(Word low, Word high) {
  return JoinSeparated(SeparateBits(low), SeparateBits(high));
}

// SeparateBits of a byte at each position of a word. The bits only move, so a word's
// separated form is the OR of its four bytes' entries: four loads and three ORs, where the
// swaps take some twenty operations a word; with the swaps, SHA-3 took 1.08 times the time
// built by GCC and 1.07 built by clang. The loads depend on the bytes hashed, which are a
// file's, not a key's.
using ByteTable = std::array<Word, 256>;

constexpr std::array<ByteTable, 4> SeparatedBytes() {
  std::array<ByteTable, 4> tables{};
  for (std::size_t position = 0; position < tables.size(); ++position) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      tables[position][byte] = SeparateBits(static_cast<Word>(byte << (8 * position)));
    }
  }
  return tables;
}
constexpr std::array<ByteTable, 4> kSeparatedBytes = SeparatedBytes();

// SeparateBits of the little-endian word at `bytes`.
constexpr Word LoadSeparated(const unsigned char* bytes) {
  return kSeparatedBytes[0][bytes[0]] | kSeparatedBytes[1][bytes[1]] |
         kSeparatedBytes[2][bytes[2]] | kSeparatedBytes[3][bytes[3]];
}
static_assert([] {
  constexpr std::array<unsigned char, 4> kBytes{0xB9, 0x79, 0x37, 0x9E};
  return LoadSeparated(kBytes.data()) == SeparateBits(0x9E3779B9);
}());

constexpr std::uint64_t Deinterleave(Halves lane) {
  const Word low = MergeBits((lane.even & 0xFFFF) | (lane.odd << 16));
  const Word high = MergeBits((lane.even >> 16) | (lane.odd & 0xFFFF0000));
  return (std::uint64_t{high} << 32) | low;
}

using RoundConstants = std::array<Halves, kRoundConstants.size()>;

constexpr RoundConstants InterleavedRoundConstants() {
  RoundConstants halves{};
  for (std::size_t i = 0; i < halves.size(); ++i) {
    halves[i] = Interleave(static_cast<Word>(kRoundConstants[i]),
                           static_cast<Word>(kRoundConstants[i] >> 32));
  }
  return halves;
}
constexpr RoundConstants kInterleavedRoundConstants = InterleavedRoundConstants();

// Whether lane (x, y) is held complemented, inverted. Chi, a ^ (~b & c) along each row, then
// needs a NOT on only one value of each row, the held inversions standing in for the others,
// and its outputs come out inverted exactly where they are to be held so.
constexpr bool IsHeldInverted(int x, int y) {
  const auto lane = static_cast<std::size_t>(LaneIndex(x, y));
  return std::find(kComplementedLanes.begin(), kComplementedLanes.end(), lane) !=
         kComplementedLanes.end();
}

constexpr bool HasOddInvertedLanes(int x) {
  bool odd = false;
  for (int y = 0; y < 5; ++y) odd ^= IsHeldInverted(x, y);
  return odd;
}

// Theta's effect on column x, computed from held parities, is itself inverted when one of
// the two columns it reads holds an odd number of inverted lanes; the whole column then
// reaches rho and chi inverted on top of its held inversions.
constexpr bool ReachesChiInverted(int x, int y) {
  return IsHeldInverted(x, y) != (HasOddInvertedLanes(x - 1) != HasOddInvertedLanes(x + 1));
}

// The half of lane `source` that half `half` of the lane rho makes from it comes from: a
// lane rotation by 2k turns each half by k; one by 2k + 1 makes the odd half, turned by
// k + 1, the new even half, and the even half, turned by k, the new odd one.
constexpr int SourceHalf(int source, int half) {
  return kRotationOffsets[source] % 2 == 0 ? half : 1 - half;
}

constexpr int HalfRotation(int source, int half) {
  const int offset = kRotationOffsets[source];
  return (offset / 2) + ((offset % 2 == 1 && half == 0) ? 1 : 0);
}

// Chi's input x of row y is lane (x + 3y, x), through rho and pi.
constexpr int ChiInputLane(int row, int x) {
  return LaneIndex(x + (3 * row), x);
}

// Chi's output x of row y replaces its input 2x + 3y.
constexpr int ReplacedInput(int row, int x) {
  return Mod5((2 * x) + (3 * row));
}

// In place: each half-row's chi outputs are written over the five words that it read, so
// the lanes and their halves move between words from round to round. `word[2 lane + half]`
// is where that half of that lane is held at the start of a round.
struct Layout {
  std::array<int, 50> word;
};

constexpr Layout NextLayout(const Layout& layout) {
  Layout next{};
  for (int row = 0; row < 5; ++row) {
    for (int half = 0; half < 2; ++half) {
      for (int x = 0; x < 5; ++x) {
        const int input = ChiInputLane(row, ReplacedInput(row, x));
        next.word[(2 * LaneIndex(x, row)) + half] =
            layout.word[(2 * input) + SourceHalf(input, half)];
      }
    }
  }
  return next;
}

// Every lane is back in its own words after four rounds (two bring each lane home, with its
// halves swapped or not), so the loop body is a multiple of four rounds and the state
// between permutations is in order.
constexpr int kLayoutPeriod = 4;

constexpr std::array<Layout, kLayoutPeriod> Layouts() {
  std::array<Layout, kLayoutPeriod> layouts{};
  for (int i = 0; i < 50; ++i) layouts[0].word[i] = i;
  for (int phase = 1; phase < kLayoutPeriod; ++phase) {
    layouts[phase] = NextLayout(layouts[phase - 1]);
  }
  return layouts;
}
constexpr std::array<Layout, kLayoutPeriod> kLayouts = Layouts();
static_assert(NextLayout(kLayouts[kLayoutPeriod - 1]).word == kLayouts[0].word);

constexpr int WordOf(int phase, int lane, int half) {
  return kLayouts[phase].word[(2 * lane) + half];
}

// Chi's output a ^ (~b & c), computed from the values as held: which of them to invert
// first, and whether to OR them (~b & c is ~(b | ~c)). `output_differs` is whether the
// output is held inverted where a is not, or the other way round.
struct ChiForm {
  bool invert_a;
  bool invert_b;
  bool invert_c;
  bool use_or;
};

constexpr ChiForm FormFor(bool b_inverted, bool c_inverted, bool output_differs) {
  // Indexed by b_inverted, c_inverted, output_differs; the form in held values.
  constexpr std::array<ChiForm, 8> kForms{{
      {false, true, false, false},   // a ^ (~b & c)
      {false, false, true, true},    // a ^ (b | ~c)
      {true, false, false, true},    // ~a ^ (b | c)
      {false, false, false, true},   // a ^ (b | c)
      {false, false, false, false},  // a ^ (b & c)
      {true, false, false, false},   // ~a ^ (b & c)
      {false, false, true, false},   // a ^ (b & ~c)
      {false, true, false, true},    // a ^ (~b | c)
  }};
  return kForms[(b_inverted ? 4 : 0) + (c_inverted ? 2 : 0) + (output_differs ? 1 : 0)];
}

template <ChiForm kForm>
Word Chi(Word a, Word b, Word c) {
  if constexpr (kForm.invert_a) a = ~a;
  if constexpr (kForm.invert_b) b = ~b;
  if constexpr (kForm.invert_c) c = ~c;
  if constexpr (kForm.use_or) {
    return a ^ (b | c);
  } else {
    return a ^ (b & c);
  }
}

// Where one half (0 even, 1 odd) of chi's input x of row y comes from.
struct RhoSource {
  int word;      // in the state
  int column;    // of theta's effect, which it takes in
  int half;      // of the lane it reads
  int rotation;  // of the word read
};

constexpr RhoSource SourceOf(int phase, int row, int half, int x) {
  const int lane = ChiInputLane(row, x);
  const int source_half = SourceHalf(lane, half);
  return {WordOf(phase, lane, source_half), lane % 5, source_half, HalfRotation(lane, half)};
}

constexpr int TargetOf(int phase, int row, int half, int x) {
  return SourceOf(phase, row, half, ReplacedInput(row, x)).word;
}

constexpr ChiForm FormOf(int row, int x) {
  const auto inverted = [row](int input) {
    const int lane = ChiInputLane(row, Mod5(input));
    return ReachesChiInverted(lane % 5, lane / 5);
  };
  return FormFor(inverted(x + 1), inverted(x + 2), inverted(x) != IsHeldInverted(x, row));
}

using Effects = std::array<Word, 10>;  // theta's, of column x in 2x + half

template <int kPhase, int kRow, int kHalf, int kX>
Word RhoOutput(const Word* words, const Effects& effects) {
  constexpr RhoSource kSource = SourceOf(kPhase, kRow, kHalf, kX);
  return std::rotl(words[kSource.word] ^ effects[(2 * kSource.column) + kSource.half],
                   kSource.rotation);
}

// One half of one row: theta's effect, rho, pi, chi and, for the first row, iota. The even
// and the odd halves of chi's inputs and outputs never meet in these steps.
template <int kPhase, int kRow, int kHalf>
void TransformHalfRow(Word* words, const Effects& effects, Word round_constant) {
  const Word b0 = RhoOutput<kPhase, kRow, kHalf, 0>(words, effects);
  const Word b1 = RhoOutput<kPhase, kRow, kHalf, 1>(words, effects);
  const Word b2 = RhoOutput<kPhase, kRow, kHalf, 2>(words, effects);
  const Word b3 = RhoOutput<kPhase, kRow, kHalf, 3>(words, effects);
  const Word b4 = RhoOutput<kPhase, kRow, kHalf, 4>(words, effects);
  words[TargetOf(kPhase, kRow, kHalf, 0)] = Chi<FormOf(kRow, 0)>(b0, b1, b2) ^ round_constant;
  words[TargetOf(kPhase, kRow, kHalf, 1)] = Chi<FormOf(kRow, 1)>(b1, b2, b3);
  words[TargetOf(kPhase, kRow, kHalf, 2)] = Chi<FormOf(kRow, 2)>(b2, b3, b4);
  words[TargetOf(kPhase, kRow, kHalf, 3)] = Chi<FormOf(kRow, 3)>(b3, b4, b0);
  words[TargetOf(kPhase, kRow, kHalf, 4)] = Chi<FormOf(kRow, 4)>(b4, b0, b1);
  // An empty barrier, no instruction: it keeps the compiler from interleaving the
  // half-rows, each of which needs all the registers of a 32-bit x86, and spilling the
  // state. Without it, SHA-3 took 1.41 times the time built by GCC and 1.19 built by clang.
  asm volatile("" ::: "memory");
}

template <int kPhase, int kX, int kHalf>
Word ColumnParity(const Word* words) {
  return words[WordOf(kPhase, kX, kHalf)] ^ words[WordOf(kPhase, kX + 5, kHalf)] ^
         words[WordOf(kPhase, kX + 10, kHalf)] ^ words[WordOf(kPhase, kX + 15, kHalf)] ^
         words[WordOf(kPhase, kX + 20, kHalf)];
}

// Theta's effect on column x: the parity of column x - 1 and that of column x + 1 rotated by
// one bit, which moves the odd half, turned by one, to the even half, and the even half to
// the odd.
template <std::size_t kColumn, std::size_t kHalf>
Word ThetaEffect(const std::array<Word, 10>& parities) {
  constexpr std::size_t kLeft = 2 * ((kColumn + 4) % 5);
  constexpr std::size_t kRight = 2 * ((kColumn + 1) % 5);
  if constexpr (kHalf == 0) {
    return parities[kLeft] ^ std::rotl(parities[kRight + 1], 1);
  } else {
    return parities[kLeft + 1] ^ parities[kRight];
  }
}

template <int kPhase>
Effects ThetaEffects(const Word* words) {
  const std::array<Word, 10> parities{
      ColumnParity<kPhase, 0, 0>(words), ColumnParity<kPhase, 0, 1>(words),
      ColumnParity<kPhase, 1, 0>(words), ColumnParity<kPhase, 1, 1>(words),
      ColumnParity<kPhase, 2, 0>(words), ColumnParity<kPhase, 2, 1>(words),
      ColumnParity<kPhase, 3, 0>(words), ColumnParity<kPhase, 3, 1>(words),
      ColumnParity<kPhase, 4, 0>(words), ColumnParity<kPhase, 4, 1>(words),
  };
  return {
      ThetaEffect<0, 0>(parities), ThetaEffect<0, 1>(parities), ThetaEffect<1, 0>(parities),
      ThetaEffect<1, 1>(parities), ThetaEffect<2, 0>(parities), ThetaEffect<2, 1>(parities),
      ThetaEffect<3, 0>(parities), ThetaEffect<3, 1>(parities), ThetaEffect<4, 0>(parities),
      ThetaEffect<4, 1>(parities),
  };
}

template <int kPhase>
void Round(Word* words, const Halves& round_constant) {
  const Effects effects = ThetaEffects<kPhase>(words);
  // An empty barrier, no instruction, handed the effects: they are then held in memory, where
  // the half-rows read them, and not in registers that the half-rows need. Without it,
  // clang's build took 1.12 times the time, and its speed changed with the place where the
  // link put the loop (with it, it ran at its best at all but one of 64 places); GCC's
  // took 0.99.
  asm volatile("" : : "r"(effects.data()) : "memory");
  TransformHalfRow<kPhase, 0, 0>(words, effects, round_constant.even);
  TransformHalfRow<kPhase, 0, 1>(words, effects, round_constant.odd);
  TransformHalfRow<kPhase, 1, 0>(words, effects, 0);
  TransformHalfRow<kPhase, 1, 1>(words, effects, 0);
  TransformHalfRow<kPhase, 2, 0>(words, effects, 0);
  TransformHalfRow<kPhase, 2, 1>(words, effects, 0);
  TransformHalfRow<kPhase, 3, 0>(words, effects, 0);
  TransformHalfRow<kPhase, 3, 1>(words, effects, 0);
  TransformHalfRow<kPhase, 4, 0>(words, effects, 0);
  TransformHalfRow<kPhase, 4, 1>(words, effects, 0);
}

// Rounds per pass of the loop: fewer leave the loop's overhead, more outgrow the
// instruction cache's share that a digest loop can count on.
constexpr int kRoundsPerPass = 4;
static_assert(kRoundsPerPass % kLayoutPeriod == 0 &&
              kInterleavedRoundConstants.size() % kRoundsPerPass == 0);

template <int... kStep>
void RunPass(Word* words, std::size_t first_round, std::integer_sequence<int, kStep...> /*steps*/) {
  (Round<kStep % kLayoutPeriod>(words, kInterleavedRoundConstants[first_round + kStep]), ...);
}

// The rounds work on a copy on the stack: addressed from the stack pointer, it leaves one more
// register free for the rows, the one that would hold the address of the state.
void Permute(std::array<Word, 50>& state) {
  std::array<Word, 50> words = state;
  // An empty barrier, no instruction, that is handed the copy's address: without it the
  // compiler may treat the fifty words as values of its own, which the barriers after the
  // half-rows do not hold to memory, and spill them at will. Without it, SHA-3 took 1.16
  // times the time built by GCC and 1.09 built by clang.
  asm volatile("" : : "r"(words.data()) : "memory");
  for (std::size_t round = 0; round < kInterleavedRoundConstants.size(); round += kRoundsPerPass) {
    RunPass(words.data(), round, std::make_integer_sequence<int, kRoundsPerPass>{});
  }
  state = words;
}

constexpr Word HeldInversion(std::size_t lane) {
  return IsHeldInverted(static_cast<int>(lane % 5), static_cast<int>(lane / 5)) ? ~Word{0} : 0;
}

}  // namespace

void KeccakInterleaved32::Clear(State& state) {
  for (std::size_t lane = 0; lane < 25; ++lane) {
    state.words[2 * lane] = HeldInversion(lane);
    state.words[(2 * lane) + 1] = HeldInversion(lane);
  }
}

void KeccakInterleaved32::AbsorbBlocks(State& state, const unsigned char* data,
                                       std::size_t block_count, std::size_t rate) {
  for (; block_count > 0; --block_count) {
    for (std::size_t word = 0; word < 2 * (rate / 8); word += 2, data += 8) {
      const Halves lane = JoinSeparated(LoadSeparated(data), LoadSeparated(data + 4));
      state.words[word] ^= lane.even;
      state.words[word + 1] ^= lane.odd;
    }
    Permute(state.words);
  }
}

void KeccakInterleaved32::Extract(const State& state, unsigned char* out, std::size_t size) {
  for (std::size_t lane = 0; size > 0; ++lane) {
    const Word inversion = HeldInversion(lane);
    const std::uint64_t value =
        Deinterleave({state.words[2 * lane] ^ inversion, state.words[(2 * lane) + 1] ^ inversion});
    const std::size_t count = std::min<std::size_t>(size, 8);
    for (std::size_t i = 0; i < count; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
    size -= count;
  }
}

}  // namespace polysum
