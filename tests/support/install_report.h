#pragma once

#include <string>
#include <string_view>

#include "digest/digest.h"

namespace polysum::test {

/// The installer's report line for one link to `program` at `link_path`.
std::string ReportLine(std::string_view link_path, std::string_view program, bool linked);

/// One line per tool for `directory` (ending in "/"); `linked` says which names succeed.
template <typename Linked>
std::string Report(const std::string& directory, const std::string& program, Linked linked) {
  std::string report;
  for (const Tool& tool : HashNames) {
    report += ReportLine(directory + std::string(tool.tool_name), program, linked(tool.tool_name));
  }
  return report;
}

/// One line per tool for `directory` (ending in "/"), every name linked or none.
std::string Report(const std::string& directory, const std::string& program, bool linked);

}  // namespace polysum::test
