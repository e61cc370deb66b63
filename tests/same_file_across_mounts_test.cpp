// "The same file" means the same device and the same inode: inode numbers repeat across
// file systems. Each run mounts two fresh memory file systems, a/ and b/, in a mount
// namespace of its own, and fills both alike so that their inode numbers match: the root,
// then polysum (the program in a/, a shell script in b/), then bin/. Needs root and
// unshare.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/install_report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

// Run by bash in the new namespace with the program's command line after it: runs the
// copy in a/ instead of the program (also where an emulator runs it), from a/, with
// argument zero from ARGUMENT_ZERO and PWD from STARTUP_PWD, and exits with its status.
// Exits 77 when the inode numbers do not match.
constexpr const char* kMountAndRun = R"sh(set -e
for tree in a b; do mount -t tmpfs none "{root}/$tree"; done
cp "$PROGRAM" "{root}/a/polysum"
printf '#!/bin/sh\n' >"{root}/b/polysum"
chmod 755 "{root}/b/polysum"
mkdir "{root}/a/bin" "{root}/b/bin"
for entry in "" /polysum /bin; do
  [ "$(stat -c %i "{root}/a$entry")" = "$(stat -c %i "{root}/b$entry")" ] || exit 77
done
arguments=()
for argument in "$0" "$@"; do
  [ "$argument" = "$PROGRAM" ] && argument="{root}/a/polysum"
  arguments+=("$argument")
done
cd "{root}/a"
status=0
(export PWD="$STARTUP_PWD"
 exec -a "$ARGUMENT_ZERO" "${arguments[@]}") || status=$?
exit "$status")sh";

class SameFileAcrossMountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || std::string(POLYSUM_UNSHARE).empty()) {
      GTEST_SKIP() << "needs root and unshare to mount file systems";
    }
    for (const char* tree : {"a", "b"}) dir_.MakeDir(tree);
    const RunResult probe = RunCase(Mounted({.argv = {"{root}/a/polysum"}}), dir_.root());
    if (probe.status == 77) GTEST_SKIP() << "inode numbers differ between the file systems";
    if (probe.status != 0 || !probe.err.empty()) {
      GTEST_SKIP() << "cannot mount file systems here: " << probe.err;
    }
  }

  // `c`, run in the namespace with the two file systems, from a/ with PWD `pwd`, with
  // the settings the script reads.
  static Case Mounted(Case c, const std::string& pwd = "{root}/a") {
    c.env.insert(c.env.end(), {"PROGRAM=" + PolysumBinary(), "ARGUMENT_ZERO=" + c.argv.front(),
                               "STARTUP_PWD=" + pwd});
    c.wrapper = {POLYSUM_UNSHARE, "--mount", "/bin/bash", "-c", kMountAndRun};
    return c;
  }

  TempDir dir_;
};

TEST_F(SameFileAcrossMountsTest, PwdNamingADirectoryWithTheSameInodeElsewhereIsNotTrusted) {
  // PWD names b/, which has the inode number of the working directory a/.
  ExpectCase(Mounted({.name = "PWD on the other file system",
                      .argv = {"{root}/a/polysum", "-install", "bin"},
                      .out = Report("{root}/a/bin/", "{root}/a/polysum", true)},
                     "{root}/b"),
             dir_.root());
}

TEST_F(SameFileAcrossMountsTest, AFileWithTheRunningProgramsInodeElsewhereIsNotTheProgram) {
  const Case cases[] = {
      {.name = "argument zero names the script in b/",
       .argv = {"{root}/b/polysum", "-install", "{root}/b/bin"}},
      {.name = "argument zero names the program in a/",
       .argv = {"{root}/a/polysum", "-install", "{root}/a/bin"},
       .out = Report("{root}/a/bin/", "{root}/a/polysum", true)},
  };
  for (const Case& c : cases) ExpectCase(Mounted(c), dir_.root());
}

}  // namespace
}  // namespace polysum::test
