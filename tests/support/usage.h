#pragma once

#include <string>
#include <string_view>

namespace polysum::test {

/// The usage text the program prints on standard error when started as `argument_zero`.
inline std::string ExpectedUsage(std::string_view argument_zero) {
  return "Usage of " + std::string(argument_zero) +
         ":\n  -author\n    \t\n  -install string\n    \t\n";
}

}  // namespace polysum::test
