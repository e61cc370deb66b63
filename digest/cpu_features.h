#pragma once

// What the CPU offers the digests' CPU forms, asked once per run and only by an algorithm
// that has such a form.

#include <cstdint>

namespace polysum {

/// Instruction-set extensions a CPU form may need, as bits of one word. An extension that
/// uses registers the operating system must save (AVX2's, AVX-512's) counts only when the
/// system saves them.
namespace cpu {
inline constexpr std::uint32_t kSse2 = 1U << 0U;
inline constexpr std::uint32_t kSsse3 = 1U << 1U;
inline constexpr std::uint32_t kSse41 = 1U << 2U;
/// The SHA-1 and SHA-256 instructions.
inline constexpr std::uint32_t kSha = 1U << 3U;
inline constexpr std::uint32_t kBmi1 = 1U << 4U;
inline constexpr std::uint32_t kBmi2 = 1U << 5U;
inline constexpr std::uint32_t kAvx2 = 1U << 6U;
/// AVX-512 Foundation with the 128- and 256-bit forms of its instructions (VL).
inline constexpr std::uint32_t kAvx512Vl = 1U << 7U;
}  // namespace cpu

/// The extensions of this CPU that the program may use, as `cpu::` bits: asked of the CPU
/// on the first call of the run, the same answer after it. 0 where no CPU form is built.
std::uint32_t CpuFeatures();

/// The same, asked of the CPU anew at each call (CPUID and XGETBV on x86).
std::uint32_t ReadCpuFeatures();

}  // namespace polysum
