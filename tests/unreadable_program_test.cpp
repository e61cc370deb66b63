// A program that may be executed but not read: the system still names the running
// program, though it cannot be opened, and the installer links it. Needs root, to hand
// the copy to another user, and setpriv, to run it as that user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "digest/digest.h"
#include "install/kernel_named_program.h"
#include "tests/support/install_report.h"
#include "tests/support/links.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = POLYSUM_SETPRIV;

TEST(UnreadableProgram, AnExecuteOnlyCopyStillLinksEveryName) {
  if (geteuid() != 0 || std::string_view(kSetpriv).empty()) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  if (RunsUnderEmulator()) GTEST_SKIP() << "the emulator would have to read the program";
  if (!NameRunningProgram()) GTEST_SKIP() << "the kernel names no running program here";
  const TempDir tmp;
  // The user reaches the copy, but nothing of the build tree.
  if (const std::string closed = ClosedDirectoryAbove(tmp.root()); !closed.empty()) {
    GTEST_SKIP() << "uid 65534 cannot enter " << closed << ", above the temporary directory "
                 << tmp.root() << "; set TMPDIR to a folder that others may enter";
  }
  ASSERT_EQ(chmod(tmp.root().c_str(), 0711), 0);
  const std::string program = tmp.MakeDir("prog") + "/polysum";
  std::filesystem::copy_file(PolysumBinary(), program);
  const std::string bin = tmp.MakeDir("bin") + "/";
  // The system lets a user hard-link only files of their own; the user owns the copy and
  // bin/, and may only execute the copy.
  for (const std::string& path : {program, bin}) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
  ASSERT_EQ(chmod(program.c_str(), 0111), 0);

  const std::string nobody = std::to_string(kNobody);
  ExpectCase(
      {.name = "execute-only copy",
       .argv = {program, "-install", "bin"},
       .binary = program,
       .wrapper = {kSetpriv, "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", "--"},
       .out = Report(bin, program, true)},
      tmp.root());
  for (const Tool& tool : HashNames) {
    EXPECT_TRUE(SameFile(bin + std::string(tool.tool_name), program)) << tool.tool_name;
  }
}

}  // namespace
}  // namespace polysum::test
