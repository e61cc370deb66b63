#include "install/install_shortcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "app/path_rules.h"
#include "base/messages.h"
#include "digest/digest.h"
#include "install/running_program.h"

namespace polysum {
namespace {

constexpr std::string_view kLinked = " 创建了硬链接\n";
constexpr std::string_view kNotLinked = " 创建链接错误\n";

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Linking fails on an existing entry instead of replacing it, so running the installer
// again never disturbs names that are already there. A symbolic link is followed: a
// hard link to the link itself would keep its text, which, if relative, leads nowhere
// from another directory.
bool CreateHardLink(const std::string& target, const std::string& link_path) {
  while (linkat(AT_FDCWD, target.c_str(), AT_FDCWD, link_path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

Outcome InstallShortcut(std::string_view directory) {
  // Whoever starts the program chooses argument zero, so the path worked out from it may
  // name another program; that one is never linked.
  const std::optional<std::string> executable = ExecutablePath();
  if (!executable || !IsRunningProgram(*executable)) {
    return Outcome::kSuccess;
  }
  std::optional<std::string> target = AbsolutePath(directory);
  if (!target || !IsDirectory(*target)) {
    return Outcome::kSuccess;
  }
  if (target->back() != '/') {
    target->push_back('/');
  }
  // Linking is the job and the report comes second: once a report line is lost (and
  // reported), the rest of the report is dropped, but every name is still linked.
  Outcome outcome = Outcome::kSuccess;
  for (const Tool& tool : HashNames) {
    const std::string link_path = *target + std::string(tool.tool_name);
    const bool linked = CreateHardLink(*executable, link_path);
    if (outcome == Outcome::kSuccess) {
      outcome = WriteOutput(
          {"为 ", link_path, "\t<<===>>\t", *executable, linked ? kLinked : kNotLinked});
    }
  }
  return outcome;
}

}  // namespace polysum
