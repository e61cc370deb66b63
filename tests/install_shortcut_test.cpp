#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io.h"
#include "digest/digest.h"
#include "tests/support/background_run.h"
#include "tests/support/case_name.h"
#include "tests/support/elf_file.h"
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
// (nobody); anyone else runs it as it is. That user reaches only what lies in `tree`
// (the case's program, and the fault shim when preloaded, belong there) and the system's
// folders. Nothing, with the reason in `why_not`, when the drop cannot be arranged.
std::optional<Case> Unprivileged(Case c, const std::string& tree, std::string& why_not) {
  if (geteuid() != 0) {
    return c;
  }
  const std::string setpriv = POLYSUM_SETPRIV;
  if (setpriv.empty()) {
    why_not = "running as root and cannot drop privileges: no setpriv";
    return std::nullopt;
  }
  if (const std::string closed = ClosedDirectoryAbove(tree); !closed.empty()) {
    why_not = "uid 65534 cannot enter " + closed + ", above the temporary directory " + tree +
              "; set TMPDIR to a folder that others may enter";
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
    for (const Tool& tool : HashNames) {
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

#if POLYSUM_LINUX_TESTS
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
#endif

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
  for (const Tool& tool : HashNames) std::filesystem::remove(Bin() + std::string(tool.tool_name));

  std::filesystem::create_hard_link(program_, tmp_.Path("prog/hard"));
  Expect({.name = "hard link to the program",
          .argv = {"{root}/prog/hard", "-install", "bin"},
          .out = Report(Bin(), tmp_.Path("prog/hard"), true)});
  ExpectAllLinked();
}

#if POLYSUM_LINUX_TESTS
// Started through the dynamic loader by name, the program is argument zero's file all the
// same, and its bytes decide.
TEST_F(InstallShortcutTest, StartedThroughTheDynamicLoaderItsBytesDecide) {
  if (RunsUnderEmulator()) GTEST_SKIP() << "the emulator loads the program itself";
  const std::string loader = Interpreter(ReadFile(program_));
  if (loader.empty()) GTEST_SKIP() << "the program names no dynamic loader";
  ExpectCase(Rooted({.name = "through the loader",
                     .argv = {loader, program_, "-install", "bin"},
                     .binary = loader,
                     .out = Report(Bin(), program_, true)},
                    tmp_.root()));
  ExpectAllLinked();
}
#endif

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

// `value` in octal, `digits` wide with leading zeros, as tar headers write numbers.
std::string Octal(std::size_t value, std::size_t digits) {
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value /= 8) text[i] = static_cast<char>('0' + value % 8);
  return text;
}

// A tar archive that holds `content` as the file `name`.
std::string TarArchive(const std::string& name, const std::string& content) {
  constexpr std::size_t kBlock = 512;
  std::string header(kBlock, '\0');
  const auto field = [&header](std::size_t at, std::string_view text) {
    header.replace(at, text.size(), text);
  };
  field(0, name);
  field(100, "0000755");
  field(108, "0000000");
  field(116, "0000000");
  field(124, Octal(content.size(), 11));
  field(136, "00000000000");
  field(148, "        ");  // The checksum counts its own field as spaces.
  field(156, "0");
  field(257, "ustar");
  field(263, "00");
  std::size_t sum = 0;
  for (const char byte : header) sum += static_cast<unsigned char>(byte);
  field(148, Octal(sum, 6) + std::string(1, '\0'));
  const std::size_t padding = (kBlock - content.size() % kBlock) % kBlock;
  return header + content + std::string(padding + 2 * kBlock, '\0');
}

// The file argument zero leads to must hold the program's image, on every system: files
// that hold the whole program and yet another one, or the program with a byte of its code
// changed, are refused; the program, a link to it or a byte-identical copy of it is
// linked.
class InstallImageCheckTest : public InstallShortcutTest {
 protected:
  InstallImageCheckTest() {
    const std::string program = ReadFile(program_);
    const std::pair<std::string, std::string> others[] = {
        {"other", "#!/bin/sh\n"},
        {"ls-then-polysum", ReadFile("/bin/ls") + program},
        {"polysum.tar", TarArchive("polysum", program)},
        {"script-then-polysum", "#!/bin/sh\nexec ls \"$@\"\n" + program},
        {"patched", WithOneByteOfCodeChanged(program)},
    };
    for (const auto& [name, content] : others) {
      tmp_.Write(name, content);
      std::filesystem::permissions(tmp_.Path(name), std::filesystem::perms::owner_all);
      others_.push_back(tmp_.Path(name));
    }
    std::filesystem::copy_file(PolysumBinary(), tmp_.Path("copy"));
    std::filesystem::create_hard_link(program_, tmp_.Path("prog/hard"));
    std::filesystem::create_symlink(program_, tmp_.Path("prog/symbolic"));
  }

  std::vector<std::string> others_;
};

TEST_F(InstallImageCheckTest, OnlyTheProgramsImageIsLinked) {
  for (const std::string& other : others_) {
    Expect({.name = other, .argv = {other, "-install", "bin"}});
    EXPECT_TRUE(std::filesystem::is_empty(Bin())) << other;
  }
  // Argument zero, and the file the names must lead to.
  const std::pair<std::string, std::string> linked[] = {
      {program_, program_},
      {tmp_.Path("prog/hard"), program_},
      {tmp_.Path("prog/symbolic"), program_},
      {tmp_.Path("copy"), tmp_.Path("copy")},
  };
  for (const auto& [name, file] : linked) {
    Expect({.name = name, .argv = {name, "-install", "bin"}, .out = Report(Bin(), name, true)});
    for (const Tool& tool : HashNames) {
      EXPECT_TRUE(SameFile(Bin() + std::string(tool.tool_name), file))
          << name << " " << tool.tool_name;
    }
    std::filesystem::remove_all(Bin());
    std::filesystem::create_directory(Bin());
  }
}

// A program that may be executed but not read cannot show its bytes, and is refused.
TEST_F(InstallImageCheckTest, AProgramThatCannotBeReadIsRefused) {
  if (RunsUnderEmulator()) {
    GTEST_SKIP() << "an emulator must read the program to run it";
  }
  std::filesystem::permissions(
      tmp_.root(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  // The system lets a user link only a file of their own (or one they may read and write),
  // so the refusal is the check's and not the system's.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(program_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(Bin().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(program_.c_str(), 0111), 0);
  std::string why_not;
  const std::optional<Case> c = Unprivileged(
      {.name = "execute-only", .argv = {program_, "-install", "bin"}}, tmp_.root(), why_not);
  if (!c) {
    GTEST_SKIP() << why_not;
  }
  Expect(*c);
  EXPECT_TRUE(std::filesystem::is_empty(Bin()));
}

#if POLYSUM_LINUX_TESTS
// Reads cut short anywhere still compare every byte where it belongs.
TEST_F(InstallImageCheckTest, ReadsCutShortStillLink) {
  Expect({.name = "reads cut short",
          .argv = {program_, "-install", "bin"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_CHAOS=5"),
          .out = Report(Bin(), program_, true)});
  ExpectAllLinked();
}

// A named pipe put at the program's path after its check, just before its open, opens at
// once, with no writer, and is refused: the installer does not wait for one that never
// comes.
TEST_F(InstallShortcutTest, APipePutAtTheProgramsPathIsRefusedWithoutWaiting) {
  const std::string pipe = tmp_.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0755), 0);
  const std::string out_path = tmp_.Path("out");
  const UniqueFd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  BackgroundRun run(
      InTree({.argv = {program_, "-install", "bin"},
              .env = FaultShimEnvironment("POLYSUM_FAULT_OPEN_SWAP=" + program_ + ":" + pipe)}),
      tmp_.root(), out.Get(), out.Get());
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 0) << "the installer waits on the pipe";
  run.Kill();
  EXPECT_TRUE(std::filesystem::is_fifo(program_)) << "the swap was made";
  EXPECT_EQ(ReadFile(out_path), "");
  EXPECT_TRUE(std::filesystem::is_empty(Bin()));
}

// Some file systems (NFS, FUSE) interrupt a link with a signal; it is tried again.
TEST_F(InstallShortcutTest, InterruptedLinksAreTriedAgain) {
  Expect({.name = "every link interrupted twice",
          .argv = {program_, "-install", "bin"},
          .env = FaultShimEnvironment("POLYSUM_FAULT_LINK_INTERRUPTED=2"),
          .out = Report(Bin(), program_, true)});
  ExpectAllLinked();
}
#endif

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
  std::string why_not;
  std::optional<Case> read_only = Unprivileged({.name = "read-only",
                                                .argv = {program_, "-install", "bin"},
                                                .out = Report(Bin(), program_, false)},
                                               tmp_.root(), why_not);
  if (!read_only) {
    GTEST_SKIP() << why_not;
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
  std::string why_not;
  const std::optional<Case> c = Unprivileged({.name = "root directory",
                                              .argv = {program_, "-install", "/"},
                                              .out = Report("/", program_, false)},
                                             tmp_.root(), why_not);
  if (!c) {
    GTEST_SKIP() << why_not;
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
  for (const Tool& tool : HashNames) {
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
