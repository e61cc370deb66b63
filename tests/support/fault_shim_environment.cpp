// Built only where the fault shim is: a test that calls this is a Linux-only one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/run_program.h"

namespace polysum::test {
namespace {

std::vector<std::string> ShimEnvironment(const std::string& setting, const std::string& shim) {
  return {setting, "PATH=/usr/bin:/bin", "LD_PRELOAD=" + shim,
          // Sanitizer runtimes want to be loaded first; the shim does not need them.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

}  // namespace

std::vector<std::string> FaultShimEnvironment(const std::string& setting) {
  return ShimEnvironment(setting, POLYSUM_FAULT_SHIM);
}

std::vector<std::string> FaultShimEnvironment(const std::string& setting,
                                              const std::string& directory) {
  const std::filesystem::path shim = std::filesystem::path(POLYSUM_FAULT_SHIM).filename();
  const std::string copy = directory + "/" + shim.string();
  std::error_code error;
  std::filesystem::copy_file(POLYSUM_FAULT_SHIM, copy,
                             std::filesystem::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "cannot copy the fault shim to " << copy << ": " << error.message();
  return ShimEnvironment(setting, copy);
}

}  // namespace polysum::test
