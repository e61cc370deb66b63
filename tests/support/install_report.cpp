/*
 * Builds the text expected of the installer, for one link or a whole directory.
 */
#include "tests/support/install_report.h"

namespace polysum::test {

std::string ReportLine(std::string_view link_path, std::string_view program, bool linked) {
  std::string line = "为 " + std::string(link_path) + "\t<<===>>\t" + std::string(program);
  return line + (linked ? " 创建了硬链接\n" : " 创建链接错误\n");
}

std::string Report(const std::string& directory, const std::string& program, bool linked) {
  // The lambda selects the template; passing the bool itself would call this overload again
  // without end.
  return Report(directory, program, [linked](std::string_view) { return linked; });
}

}  // namespace polysum::test
