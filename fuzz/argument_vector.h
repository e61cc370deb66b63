#pragma once

// The fuzz input as an argument vector: the arguments stand between NUL bytes, so that
// any vector, empty arguments included, can be written as input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace polysum::fuzz {

inline std::vector<std::string_view> SplitArguments(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> arguments;
  while (!input.empty()) {
    const std::size_t nul = input.find('\0');
    arguments.push_back(input.substr(0, nul));
    input.remove_prefix(nul == std::string_view::npos ? input.size() : nul + 1);
  }
  return arguments;
}

}  // namespace polysum::fuzz
