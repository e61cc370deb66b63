// Cleaning must never crash, must give what cleaning element by element with a stack
// gives, and must be idempotent.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/path_rules.h"
#include "fuzz/reference/clean_path_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = polysum::CleanPath(path);
  if (cleaned != polysum::fuzz::ReferenceClean(path)) std::abort();
  if (polysum::CleanPath(cleaned) != cleaned) std::abort();
  return 0;
}
