#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/hash_names.h"
#include "tests/support/case_name.h"
#include "tests/support/install_report.h"
#include "tests/support/known_answers.h"
#include "tests/support/links.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

bool EntryExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Root ignores permission bits, so as root the run drops to the user and group 65534
// (nobody); anyone else runs it as it is. Nothing when the drop cannot be arranged.
std::optional<Case> Unprivileged(Case c) {
  if (geteuid() != 0) {
    return c;
  }
  const std::string setpriv = "/usr/bin/setpriv";
  if (access(setpriv.c_str(), X_OK) != 0) {
    return std::nullopt;
  }
  c.wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  return c;
}

// A temporary tree holding a real copy of the program at prog/polysum (hard links must
// lead to the program itself, not to a symbolic link) and an empty directory bin/. Cases
// run in the tree, and the copy is what they execute.
class InstallShortcutTest : public ::testing::Test {
 protected:
  InstallShortcutTest() {
    tmp_.MakeDir("prog");
    tmp_.MakeDir("bin");
    std::filesystem::copy_file(PolysumBinary(), program_);
  }

  [[nodiscard]] Case InTree(Case c) const {
    c.binary = program_;
    return Rooted(std::move(c), tmp_.root());
  }
  void Expect(const Case& c) const { ExpectCase(InTree(c)); }
  [[nodiscard]] RunResult Run(const Case& c) const { return RunCase(InTree(c)); }

  [[nodiscard]] RunResult Install(const std::string& directory) const {
    return Run({.name = "install", .argv = {program_, "-install", directory}});
  }

  [[nodiscard]] std::string Bin() const { return tmp_.Path("bin/"); }

  void ExpectAllLinked() const {
    for (const HashAlgorithm& tool : HashNames) {
      EXPECT_TRUE(SameFile(Bin() + std::string(tool.tool_name), program_)) << tool.tool_name;
    }
  }

  TempDir tmp_;
  std::string program_ = tmp_.Path("prog/polysum");
};

// Every row links into bin/, reached directly or through the links alias -> bin and
// here -> the tree.
const Case kLinkCases[] = {
    {.name = "Relative",
     .argv = {"{root}/prog/polysum", "-install", "bin"},
     .out = Report("{root}/bin/", "{root}/prog/polysum", true)},
    {.name = "RelativeUntidy",
     .argv = {"{root}/prog/polysum", "-install", "./bin/../bin//."},
     .out = Report("{root}/bin/", "{root}/prog/polysum", true)},
    {.name = "Absolute",
     .argv = {"{root}/prog/polysum", "-install", "{root}/bin"},
     .out = Report("{root}/bin/", "{root}/prog/polysum", true)},
    {.name = "TrailingSlash",
     .argv = {"{root}/prog/polysum", "-install", "{root}/bin/"},
     .out = Report("{root}/bin/", "{root}/prog/polysum", true)},
    {.name = "SymbolicLinkToDirectoryKeptInPaths",
     .argv = {"{root}/prog/polysum", "-install", "{root}/alias"},
     .out = Report("{root}/alias/", "{root}/prog/polysum", true)},
    {.name = "RelativeToPwd",
     .argv = {"{root}/prog/polysum", "-install", "bin"},
     .env = {"PATH=/usr/bin:/bin", "PWD={root}/here"},
     .out = Report("{root}/here/bin/", "{root}/prog/polysum", true)},
    {.name = "RelativePwdNotTrusted",
     .argv = {"{root}/prog/polysum", "-install", "bin"},
     .env = {"PATH=/usr/bin:/bin", "PWD=here"},
     .out = Report("{root}/bin/", "{root}/prog/polysum", true)},
    {.name = "ProgramPathNotTidied",
     .argv = {"./prog/../prog/polysum", "-install", "bin"},
     .out = Report("{root}/bin/", "{root}/./prog/../prog/polysum", true)},
    {.name = "OperandsIgnored",
     .argv = {"{root}/prog/polysum", "-install", "bin", "sha256sum", "prog/polysum", "-author"},
     .out = Report("{root}/bin/", "{root}/prog/polysum", true)},
};

class InstallShortcutLinks : public InstallShortcutTest,
                             public ::testing::WithParamInterface<Case> {};

TEST_P(InstallShortcutLinks, LinksEveryToolNameAndReportsEach) {
  std::filesystem::create_directory_symlink("bin", tmp_.Path("alias"));
  std::filesystem::create_directory_symlink(tmp_.root(), tmp_.Path("here"));
  Expect(GetParam());
  ExpectAllLinked();
}

INSTANTIATE_TEST_SUITE_P(DirectoryTexts, InstallShortcutLinks, ::testing::ValuesIn(kLinkCases),
                         CaseName());

TEST_F(InstallShortcutTest, ExistingEntriesAreNeverReplacedAndTheRestStillLinked) {
  const std::string kept = tmp_.Write("bin/sha256sum", "not the program");
  const RunResult first = Install("bin");
  EXPECT_EQ(first.out,
            Report(Bin(), program_, [](std::string_view name) { return name != "sha256sum"; }));
  EXPECT_EQ(ReadFile(kept), "not the program");

  Expect({.name = "second run",
          .argv = {program_, "-install", "bin"},
          .out = Report(Bin(), program_, false)});
  EXPECT_EQ(ReadFile(kept), "not the program");
  EXPECT_TRUE(SameFile(Bin() + "md5sum", program_));
}

// Linking is the installer's job and its report comes second: a report that cannot be
// written is reported once, and every name is still linked.
TEST_F(InstallShortcutTest, LostReportStillLinksEveryName) {
  Expect({.name = "report to a full disk",
          .argv = {program_, "-install", "bin"},
          .stdout_to = Stdout::kFull,
          .err = "polysum: write error: No space left on device\n",
          .status = 1});
  ExpectAllLinked();
}

TEST_F(InstallShortcutTest, UnusableDirectoryOrProgramPathPrintsNothing) {
  tmp_.Write("notes.txt", "not a program");
  std::filesystem::create_directory_symlink("missing", tmp_.Path("dangling"));
  const Case cases[] = {
      {.name = "directory names a file", .argv = {program_, "-install", "prog/polysum"}},
      {.name = "directory does not exist", .argv = {program_, "-install", "missing"}},
      {.name = "directory is a dangling link", .argv = {program_, "-install", "{root}/dangling"}},
      {.name = "program not on PATH", .argv = {"polysum-not-on-any-path", "-install", "bin"}},
      {.name = "program path names no executable", .argv = {"{root}/notes.txt", "-install", "bin"}},
  };
  for (const Case& c : cases) {
    Expect(c);
    EXPECT_TRUE(std::filesystem::is_empty(Bin())) << c.name;
  }
}

// Argument zero is the launcher's choice. The program runs from prog/polysum in every
// row; only an argument zero that leads back to it may be linked.
TEST_F(InstallShortcutTest, ArgumentZeroMustNameTheRunningProgram) {
  for (const std::string_view other : {"other", "tools/lookalike"}) {
    tmp_.Write(other, "#!/bin/sh\n");
    ASSERT_EQ(chmod(tmp_.Path(other).c_str(), 0755), 0);
  }
  const Case refused[] = {
      {.name = "another executable", .argv = {"{root}/other", "-install", "bin"}},
      {.name = "another executable found on PATH",
       .argv = {"lookalike", "-install", "bin"},
       .env = {"PATH={root}/tools"}},
  };
  for (const Case& c : refused) {
    Expect(c);
    EXPECT_TRUE(std::filesystem::is_empty(Bin())) << c.name;
  }

  std::filesystem::create_symlink(program_, tmp_.Path("prog/symbolic"));
  Expect({.name = "symbolic link to the program",
          .argv = {"{root}/prog/symbolic", "-install", "bin"},
          .out = Report(Bin(), tmp_.Path("prog/symbolic"), true)});
  ExpectAllLinked();
  for (const HashAlgorithm& tool : HashNames)
    std::filesystem::remove(Bin() + std::string(tool.tool_name));

  std::filesystem::create_hard_link(program_, tmp_.Path("prog/hard"));
  Expect({.name = "hard link to the program",
          .argv = {"{root}/prog/hard", "-install", "bin"},
          .out = Report(Bin(), tmp_.Path("prog/hard"), true)});
  ExpectAllLinked();
}

// A name made through a relative symbolic link leads to the program, not to a copy of
// the link, whose text would lead nowhere from bin/.
TEST_F(InstallShortcutTest, NamesMadeThroughARelativeSymbolicLinkRun) {
  std::filesystem::create_symlink("polysum", tmp_.Path("prog/relative"));
  Expect({.name = "relative symbolic link",
          .argv = {"./prog/relative", "-install", "bin"},
          .out = Report(Bin(), tmp_.Path("./prog/relative"), true)});
  ExpectAllLinked();
  ExpectCase({.name = "a name made",
              .argv = {Bin() + "sha256sum"},
              .input = "abc",
              .binary = Bin() + "sha256sum",
              .out = KnownDigest("sha256sum", kAbc) + "\n"});
}

// Where the system does not name the running program (no /proc), a file must carry the
// program's mark: another executable is still refused, and the program, or a copy of it,
// is linked. Shown with /proc/self/exe hidden by the fault shim and, where a mount
// namespace can be made, with /proc itself covered.
class InstallWithoutRunningProgramTest : public InstallShortcutTest {
 protected:
  InstallWithoutRunningProgramTest() {
    tmp_.Write("other", "#!/bin/sh\n");
    std::filesystem::permissions(tmp_.Path("other"), std::filesystem::perms::owner_all);
    std::filesystem::copy_file(PolysumBinary(), tmp_.Path("copy"));
  }

  // Runs the program twice in the environment `env`, with argument zero naming another
  // executable and then the program, and checks that only the second links. A wrapper
  // finds argument zero in ARGUMENT_ZERO.
  void ExpectOnlyTheProgramLinked(const std::vector<std::string>& env,
                                  const std::vector<std::string>& wrapper = {}) const {
    const std::string other = tmp_.Path("other");
    Case c = {.name = "another executable", .argv = {other, "-install", "bin"}, .env = env};
    c.env.push_back("ARGUMENT_ZERO=" + other);
    c.wrapper = wrapper;
    Expect(c);
    EXPECT_TRUE(std::filesystem::is_empty(Bin())) << c.name;
    c = {.name = "the program", .argv = {program_, "-install", "bin"}, .env = env};
    c.env.push_back("ARGUMENT_ZERO=" + program_);
    c.wrapper = wrapper;
    c.out = Report(Bin(), program_, true);
    Expect(c);
    ExpectAllLinked();
  }
};

TEST_F(InstallWithoutRunningProgramTest, TheMarkDecides) {
  const std::vector<std::string> env = FaultShimEnvironment("POLYSUM_FAULT_NO_RUNNING_PROGRAM=1");
  ExpectOnlyTheProgramLinked(env);
  // A copy that is not the running file passes too: the mark is all there is to go by.
  Expect({.name = "a copy of the program",
          .argv = {"{root}/copy", "-install", "{root}/prog"},
          .env = env,
          .out = Report(tmp_.Path("prog/"), tmp_.Path("copy"), true)});
  EXPECT_TRUE(SameFile(tmp_.Path("prog/md5sum"), tmp_.Path("copy")));
}

TEST_F(InstallWithoutRunningProgramTest, NoProcMounted) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare to cover /proc";
  }
  // The shell covers /proc and runs the program with the argument zero asked for.
  const std::vector<std::string> wrapper = {
      "/usr/bin/unshare", "--mount", "/bin/bash", "-c",
      "mount -t tmpfs none /proc && exec -a \"$ARGUMENT_ZERO\" \"$0\" \"$@\""};
  // Without a mount namespace, or in a build whose sanitizer runtime needs /proc, the
  // program does not even run quietly there.
  const RunResult probe = Run({.argv = {program_},
                               .env = {"PATH=/usr/bin:/bin", "ARGUMENT_ZERO=" + program_},
                               .wrapper = wrapper});
  if (probe.status != 0 || !probe.err.empty()) {
    GTEST_SKIP() << "the program cannot run with /proc covered here: " << probe.err;
  }
  ExpectOnlyTheProgramLinked({"PATH=/usr/bin:/bin"}, wrapper);
}

TEST_F(InstallShortcutTest, ReadOnlyDirectoryFailsEveryNameUntilMadeWritable) {
  std::filesystem::permissions(
      tmp_.root(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                       std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                       std::filesystem::perms::others_exec);
  // The system refuses hard links to another user's file, so the unprivileged user owns
  // both the program and the directory; only the directory's write bit is in the way.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(program_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(Bin().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(Bin().c_str(), 0555), 0);
  std::optional<Case> read_only = Unprivileged({.name = "read-only",
                                                .argv = {program_, "-install", "bin"},
                                                .out = Report(Bin(), program_, false)});
  if (!read_only) {
    GTEST_SKIP() << "running as root and cannot drop privileges with setpriv";
  }
  Expect(*read_only);
  EXPECT_TRUE(std::filesystem::is_empty(Bin()));

  ASSERT_EQ(chmod(Bin().c_str(), 0755), 0);
  read_only->name = "made writable";
  read_only->out = Report(Bin(), program_, true);
  Expect(*read_only);
  ExpectAllLinked();
}

// Only what can be checked without writing to the real root: the run is made by a user
// who cannot create entries in "/", so every link fails, but the root is accepted as the
// directory and the link paths sit directly under it.
TEST_F(InstallShortcutTest, RootDirectoryGivesLinkPathsDirectlyUnderIt) {
  std::filesystem::permissions(
      tmp_.root(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  struct stat root {};
  ASSERT_EQ(stat("/", &root), 0);
  const bool writable = geteuid() == 0 ? (root.st_mode & S_IWOTH) != 0 || root.st_uid == 65534
                                       : access("/", W_OK) == 0;
  if (writable) {
    GTEST_SKIP() << "the unprivileged user could write to /";
  }
  const std::optional<Case> c = Unprivileged({.name = "root directory",
                                              .argv = {program_, "-install", "/"},
                                              .out = Report("/", program_, false)});
  if (!c) {
    GTEST_SKIP() << "running as root and cannot drop privileges with setpriv";
  }
  std::array<bool, HashNames.size()> existed{};
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    existed.at(i) = EntryExists("/" + std::string(HashNames.at(i).tool_name));
  }

  Expect(*c);
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    EXPECT_EQ(EntryExists("/" + std::string(HashNames.at(i).tool_name)), existed.at(i))
        << HashNames.at(i).tool_name;
  }
}

TEST_F(InstallShortcutTest, InstallValueMayLookLikeAnOption) {
  tmp_.MakeDir("-author");
  Expect({.name = "-author directory",
          .argv = {program_, "-install", "-author"},
          .out = Report(tmp_.Path("-author/"), program_, true)});
}

TEST_F(InstallShortcutTest, EachCreatedNameSelectsItsAlgorithm) {
  ASSERT_EQ(Install("bin").out, Report(Bin(), program_, true));
  for (const HashAlgorithm& tool : HashNames) {
    const std::string link = Bin() + std::string(tool.tool_name);
    ExpectCase({.name = link,
                .argv = {link},
                .input = "abc",
                .binary = link,
                .out = KnownDigest(tool.algorithm, kAbc) + "\n"});
  }
}

}  // namespace
}  // namespace polysum::test
