// Where no CPU form is built, the digests run their portable forms alone.
#include "digest/cpu_features.h"

namespace polysum {

std::uint32_t ReadCpuFeatures() {
  return 0;
}

}  // namespace polysum
