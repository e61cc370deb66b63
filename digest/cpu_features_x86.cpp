// The CPU's extensions as CPUID reports them (Intel's Software Developer's Manual, vol. 2A,
// CPUID; AMD's manual, vol. 3, appendix E), and the registers the operating system saves as
// XGETBV reports them (Intel's manual, vol. 1, section 13.3).
#include <cpuid.h>
#include <immintrin.h>

#include <array>

#include "digest/cpu_features.h"

namespace polysum {
namespace {

struct CpuidBit {
  unsigned leaf;
  int reg;  // 0 to 3: EAX, EBX, ECX, EDX
  unsigned bit;
  std::uint32_t feature;
};

constexpr int kEbx = 1;
constexpr int kEcx = 2;
constexpr int kEdx = 3;

// Leaf 1 and leaf 7 (sub-leaf 0).
constexpr std::array kCpuidBits{
    CpuidBit{1, kEdx, 26, cpu::kSse2},  CpuidBit{1, kEcx, 9, cpu::kSsse3},
    CpuidBit{1, kEcx, 19, cpu::kSse41}, CpuidBit{7, kEbx, 29, cpu::kSha},
    CpuidBit{7, kEbx, 3, cpu::kBmi1},   CpuidBit{7, kEbx, 8, cpu::kBmi2},
    CpuidBit{7, kEbx, 5, cpu::kAvx2},   CpuidBit{7, kEbx, 31, cpu::kAvx512Vl},
};
constexpr unsigned kAvx512Foundation = 1U << 16U;  // leaf 7, EBX
constexpr unsigned kOsSavesRegisters = 1U << 27U;  // leaf 1, ECX: OSXSAVE
// XCR0: the SSE and AVX state (XMM and YMM upper halves); then the opmask registers and
// the ZMM state of AVX-512.
constexpr unsigned long long kYmmState = 0x6;
constexpr unsigned long long kZmmState = 0xE6;

__attribute__((target("xsave"))) unsigned long long SavedRegisterState() {
  return _xgetbv(0);
}

}  // namespace

std::uint32_t ReadCpuFeatures() {
  // Also false on a 32-bit CPU without CPUID at all.
  const unsigned max_leaf = __get_cpuid_max(0, nullptr);
  if (max_leaf < 1) return 0;
  std::array<std::array<unsigned, 4>, 8> leaves{};
  for (const unsigned leaf : {1U, 7U}) {
    if (leaf > max_leaf) continue;
    auto& [eax, ebx, ecx, edx] = leaves.at(leaf);
    __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
  }
  std::uint32_t features = 0;
  for (const CpuidBit& entry : kCpuidBits) {
    if ((leaves.at(entry.leaf).at(entry.reg) >> entry.bit & 1U) != 0) features |= entry.feature;
  }
  const unsigned long long saved =
      (leaves[1][kEcx] & kOsSavesRegisters) != 0 ? SavedRegisterState() : 0;
  if ((saved & kYmmState) != kYmmState) features &= ~(cpu::kAvx2 | cpu::kAvx512Vl);
  if ((saved & kZmmState) != kZmmState || (leaves[7][kEbx] & kAvx512Foundation) == 0) {
    features &= ~cpu::kAvx512Vl;
  }
  return features;
}

}  // namespace polysum
