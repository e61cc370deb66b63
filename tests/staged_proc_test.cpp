// Anyone may make a user namespace and stage a /proc of their own in it, one that names
// another file as the running program: a memory file system over /proc holding a link
// self/exe, or a directory mounted over the process's own one in the kernel's procfs.
// Started with argument zero naming that file, the installer links nothing and prints
// nothing. As root, the runs drop to the user 65534 first, so that the namespace is an
// ordinary user's. Needs unshare and user namespaces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "digest/digest.h"
#include "tests/support/elf_file.h"
#include "tests/support/install_report.h"
#include "tests/support/links.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

constexpr uid_t kNobody = 65534;

// Run by bash in the new namespace with the program's command line after it: stages
// /proc as STAGE says, "memory" or "process" (with the directory STAGED_PROCESS, which
// holds a link exe), then runs the program with argument zero from ARGUMENT_ZERO. The
// shell's process becomes the program's, so /proc/$$ is the program's own directory.
constexpr const char* kStageAndRun = R"sh(set -e
case "$STAGE" in
  memory) mount -t tmpfs none /proc; mkdir /proc/self; ln -s "$ARGUMENT_ZERO" /proc/self/exe ;;
  process) mount --bind "$STAGED_PROCESS" "/proc/$$" ;;
esac
exec -a "$ARGUMENT_ZERO" "$0" "$@")sh";

// The tree: the program at prog/polysum and bin/, both the running user's, and the
// files the staged /proc names instead: a copy of ls, and the program with a byte of
// its code changed. As root also ls as a file of root's that the user may run but not
// read, which leaves the installer nothing but /proc's word to go by. The parameter is
// how /proc is staged.
class StagedProcTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(POLYSUM_UNSHARE).empty()) GTEST_SKIP() << "needs unshare";
    const bool root = geteuid() == 0;
    if (root && std::string(POLYSUM_SETPRIV).empty()) {
      GTEST_SKIP() << "running as root and cannot drop privileges: no setpriv";
    }
    if (const std::string closed = ClosedDirectoryAbove(tmp_.root()); root && !closed.empty()) {
      GTEST_SKIP() << "uid 65534 cannot enter " << closed << ", above the temporary directory "
                   << tmp_.root() << "; set TMPDIR to a folder that others may enter";
    }
    ASSERT_EQ(chmod(tmp_.root().c_str(), 0755), 0);
    tmp_.MakeDir("prog");
    tmp_.MakeDir("bin");
    std::filesystem::copy_file(PolysumBinary(), program_);
    tmp_.Write("ls", ReadFile("/bin/ls"));
    tmp_.Write("patched", WithOneByteOfCodeChanged(ReadFile(program_)));
    for (const char* name : {"ls", "patched"}) {
      ASSERT_EQ(chmod(tmp_.Path(name).c_str(), 0755), 0);
      others_.push_back(tmp_.Path(name));
    }
    if (root) {
      for (const std::string& path : {program_, Bin(), others_[0], others_[1]}) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
      }
      if (!RunsUnderEmulator()) {  // which would have to read it
        others_.push_back(tmp_.Write("unreadable-ls", ReadFile("/bin/ls")));
        ASSERT_EQ(chmod(others_.back().c_str(), 0111), 0);
      }
      const std::string nobody = std::to_string(kNobody);
      wrapper_ = {POLYSUM_SETPRIV, "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups",
                  "--"};
    }
    wrapper_.insert(wrapper_.end(), {POLYSUM_UNSHARE, "--user", "--map-root-user", "--mount",
                                     "/bin/bash", "-c", kStageAndRun});
  }

  // The program run in a namespace where /proc is staged as `stage` says ("none" leaves
  // it as it is), with argument zero `argument_zero`, which the staged /proc names as
  // the running program.
  [[nodiscard]] Case Staged(const std::string& stage, const std::string& argument_zero,
                            std::vector<std::string> arguments) const {
    const std::string staged_process =
        tmp_.MakeDir("staged/" + std::filesystem::path(argument_zero).filename().string());
    std::error_code exists;
    std::filesystem::create_symlink(argument_zero, staged_process + "/exe", exists);
    arguments.insert(arguments.begin(), argument_zero);
    return {.name = stage + ", argument zero " + argument_zero,
            .argv = arguments,
            .env = {"PATH=/usr/bin:/bin", "STAGE=" + stage, "ARGUMENT_ZERO=" + argument_zero,
                    "STAGED_PROCESS=" + staged_process},
            .cwd = tmp_.root(),
            .binary = program_,
            .wrapper = wrapper_};
  }

  // Why the program cannot be run with /proc staged as `stage`, or "" when it runs there
  // (without operands, quietly): user namespaces may be barred, and a sanitizer's runtime
  // needs the real /proc.
  [[nodiscard]] std::string WhyNotStaged(const std::string& stage) const {
    const RunResult probe = RunCase(Staged(stage, program_, {}));
    if (probe.status == 0 && probe.out.empty() && probe.err.empty()) return {};
    return "the program cannot run with /proc staged (" + stage + ") here: status " +
           std::to_string(probe.status) + ", " + probe.err;
  }

  [[nodiscard]] std::string Bin() const { return tmp_.Path("bin/"); }

  TempDir tmp_;
  std::string program_ = tmp_.Path("prog/polysum");
  std::vector<std::string> others_;
  std::vector<std::string> wrapper_;
};

TEST_P(StagedProcTest, NamingAnotherProgramLinksNothing) {
  for (const std::string stage : {"none", GetParam()}) {
    if (const std::string why_not = WhyNotStaged(stage); !why_not.empty()) {
      GTEST_SKIP() << why_not;
    }
  }
  // The namespace alone changes nothing: the program links itself there.
  Case linked = Staged("none", program_, {"-install", "bin"});
  linked.out = Report(Bin(), program_, true);
  ExpectCase(linked);
  for (const Tool& tool : HashNames) {
    EXPECT_TRUE(SameFile(Bin() + std::string(tool.tool_name), program_)) << tool.tool_name;
    std::filesystem::remove(Bin() + std::string(tool.tool_name));
  }
  for (const std::string& other : others_) {
    const Case c = Staged(GetParam(), other, {"-install", "bin"});
    ExpectCase(c);
    EXPECT_TRUE(std::filesystem::is_empty(Bin())) << c.name;
    for (const auto& entry : std::filesystem::directory_iterator(Bin())) {
      std::filesystem::remove(entry.path());
    }
  }
}

// "memory": a memory file system over /proc. "process": a directory mounted over the
// process's own in the kernel's procfs, which a check of /proc alone would trust.
INSTANTIATE_TEST_SUITE_P(Stagings, StagedProcTest, ::testing::Values("memory", "process"),
                         [](const ::testing::TestParamInfo<const char*>& stage) {
                           return std::string(stage.param);
                         });

}  // namespace
}  // namespace polysum::test
