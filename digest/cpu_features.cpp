#include "digest/cpu_features.h"

namespace polysum {

std::uint32_t CpuFeatures() {
  // Each CPUID costs microseconds under a hypervisor, so a run asks once, when its first
  // digest with a CPU form starts.
  static const std::uint32_t features = ReadCpuFeatures();
  return features;
}

}  // namespace polysum
