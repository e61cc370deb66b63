// Built only where the fault shim is: a test that calls this is a Linux-only one.
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace polysum::test {

std::vector<std::string> FaultShimEnvironment(const std::string& setting) {
  return {setting, "PATH=/usr/bin:/bin", std::string("LD_PRELOAD=") + POLYSUM_FAULT_SHIM,
          // Sanitizer runtimes want to be loaded first; the shim does not need them.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

}  // namespace polysum::test
