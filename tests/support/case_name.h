#pragma once

#include <cctype>
#include <string>

namespace polysum::test {

/// Names a parameterised test after its table row's `name` member: letters and digits
/// are kept, everything else becomes '_'.
struct CaseName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& param_info) const {
    std::string name = param_info.param.name;
    for (char& c : name) {
      if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return name;
  }
};

}  // namespace polysum::test
