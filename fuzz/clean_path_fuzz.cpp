// Cleaning must never crash, must be idempotent, and must leave no empty or "."
// element and no trailing slash other than the root's.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/path_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string cleaned =
      polysum::CleanPath(std::string_view(reinterpret_cast<const char*>(data), size));
  if (cleaned.empty() || polysum::CleanPath(cleaned) != cleaned) std::abort();
  if (cleaned.find("//") != std::string::npos || cleaned.find("/./") != std::string::npos) {
    std::abort();
  }
  if (cleaned.size() > 1 && cleaned.back() == '/') std::abort();
  return 0;
}
