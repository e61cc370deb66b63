#pragma once

// Each Merkle–Damgård digest's forms of its compression function, best first and the
// portable one last, and the one a run uses. Only digest/, the tests and the benchmarks
// include this header.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "digest/compression.h"
#include "digest/cpu_features.h"
#if POLYSUM_X86_FORMS
#include "digest/compression_x86.h"
#endif

namespace polysum {

using Form32 = CompressionForm<std::uint32_t>;
using Form64 = CompressionForm<std::uint64_t>;

/// Each algorithm's forms, best first, the portable one last. MD5 has only its own.
inline constexpr std::array kMd5Forms{
    Form32{"portable", 0, Md5Blocks},
};
inline constexpr std::array kSha1Forms = {
#if POLYSUM_X86_FORMS
    Form32{"sha", cpu::kSha | cpu::kSsse3 | cpu::kSse41, Sha1BlocksSha},
#endif
    Form32{"portable", 0, Sha1Blocks},
};
inline constexpr std::array kSha256Forms = {
#if POLYSUM_X86_FORMS
    Form32{"sha", cpu::kSha | cpu::kSsse3 | cpu::kSse41, Sha256BlocksSha},
#endif
#if POLYSUM_X86_64_FORMS
    Form32{"avx2", cpu::kAvx2 | cpu::kBmi2, Sha256BlocksAvx2},
#endif
    Form32{"portable", 0, Sha256Blocks},
};
/// SHA-512's, which SHA-384 shares.
inline constexpr std::array kSha512Forms = {
#if POLYSUM_X86_64_FORMS
    Form64{"avx512", cpu::kAvx512Vl | cpu::kAvx2 | cpu::kBmi2, Sha512BlocksAvx512},
    Form64{"avx2", cpu::kAvx2 | cpu::kBmi2, Sha512BlocksAvx2},
#elif POLYSUM_X86_FORMS
    Form64{"sse2", cpu::kSse2, Sha512BlocksSse2},
#endif
    Form64{"portable", 0, Sha512Blocks},
};

/// Whether any of `forms` needs an extension of the CPU, so that choosing among them
/// means asking the CPU.
template <class Word, std::size_t N>
constexpr bool HasCpuForm(const std::array<CompressionForm<Word>, N>& forms) {
  return std::any_of(forms.begin(), forms.end(),
                     [](const CompressionForm<Word>& form) { return form.needs != 0; });
}

/// The form of `kForms` that this run uses: the best one the CPU runs, chosen at the first
/// call. A list with no CPU form never asks the CPU.
template <const auto& kForms>
auto ChosenForm() {
  if constexpr (HasCpuForm(kForms)) {
    static const auto chosen =
        ChooseForm(std::span(kForms.data(), kForms.size()), CpuFeatures()).compress;
    return chosen;
  } else {
    static_assert(kForms.size() == 1);
    return kForms.front().compress;
  }
}

}  // namespace polysum
