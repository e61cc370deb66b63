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
#include "tests/support/known_answers.h"
#include "tests/support/links.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

std::string ReportLine(std::string_view link_path, std::string_view program, bool linked) {
  std::string line = "为 " + std::string(link_path) + "\t<<===>>\t" + std::string(program);
  return line + (linked ? " 创建了硬链接\n" : " 创建链接错误\n");
}

// The nine lines for `directory` (ending in "/"); `linked` says which names succeed.
template <typename Linked>
std::string Report(const std::string& directory, const std::string& program, Linked linked) {
  std::string report;
  for (const HashAlgorithm& tool : HashNames) {
    report += ReportLine(directory + std::string(tool.tool_name), program, linked(tool.tool_name));
  }
  return report;
}

std::string Report(const std::string& directory, const std::string& program, bool linked) {
  return Report(directory, program, [linked](std::string_view) { return linked; });
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Replaces every "@" in `text` with `root`.
std::string Expand(std::string_view text, const std::string& root) {
  std::string expanded;
  for (const char c : text) {
    if (c == '@') {
      expanded += root;
    } else {
      expanded += c;
    }
  }
  return expanded;
}

// Root ignores permission bits, so as root the run drops to the user and group 65534
// (nobody); anyone else runs it as it is. Nothing when the drop cannot be arranged.
std::optional<ProgramRun> Unprivileged(ProgramRun run) {
  if (geteuid() != 0) {
    return run;
  }
  const std::string setpriv = "/usr/bin/setpriv";
  if (access(setpriv.c_str(), X_OK) != 0) {
    return std::nullopt;
  }
  run.wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  return run;
}

// A temporary tree holding a real copy of the program at prog/polysum (hard links must
// lead to the program itself, not to a symbolic link) and an empty directory bin/.
class InstallShortcutTest : public ::testing::Test {
 protected:
  InstallShortcutTest() {
    tmp_.MakeDir("prog");
    tmp_.MakeDir("bin");
    std::filesystem::copy_file(PolysumBinary(), program_);
  }

  [[nodiscard]] ProgramRun Run(std::vector<std::string> argv) const {
    ProgramRun run;
    run.binary = program_;
    run.argv = std::move(argv);
    run.cwd = tmp_.root();
    return run;
  }

  [[nodiscard]] ProgramResult Install(const std::string& directory) const {
    return RunProgram(Run({program_, "-install", directory}));
  }

  [[nodiscard]] std::string Bin() const { return tmp_.Path("bin/"); }

  void ExpectAllLinked(const std::string& directory) const {
    for (const HashAlgorithm& tool : HashNames) {
      EXPECT_TRUE(SameFile(directory + std::string(tool.tool_name), program_)) << tool.tool_name;
    }
  }

  TempDir tmp_;
  std::string program_ = tmp_.Path("prog/polysum");
};

struct LinkCase {
  const char* name;
  std::string directory;           ///< "@" stands for the temporary tree, here and below.
  std::string expected_directory;  ///< Where the links show in the report, "/" ended.
  std::string argument_zero = "@/prog/polysum";
  std::string expected_program = "@/prog/polysum";
  std::string pwd = {};  ///< PWD of the run; unset when empty.
  std::vector<std::string> operands = {};
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class InstallShortcutLinks : public InstallShortcutTest,
                             public ::testing::WithParamInterface<LinkCase> {};

TEST_P(InstallShortcutLinks, LinksEveryToolNameAndReportsEach) {
  const LinkCase& c = GetParam();
  std::filesystem::create_directory_symlink("bin", tmp_.Path("alias"));
  std::filesystem::create_directory_symlink(tmp_.root(), tmp_.Path("here"));
  std::vector<std::string> argv{Expand(c.argument_zero, tmp_.root()), "-install",
                                Expand(c.directory, tmp_.root())};
  argv.insert(argv.end(), c.operands.begin(), c.operands.end());
  ProgramRun run = Run(argv);
  run.env = {"PATH=/usr/bin:/bin"};
  if (!c.pwd.empty()) {
    run.env->push_back("PWD=" + Expand(c.pwd, tmp_.root()));
  }

  const ProgramResult result = RunProgram(run);
  const std::string directory = Expand(c.expected_directory, tmp_.root());
  EXPECT_EQ(result.out, Report(directory, Expand(c.expected_program, tmp_.root()), true));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  ExpectAllLinked(directory);
}

INSTANTIATE_TEST_SUITE_P(
    DirectoryTexts, InstallShortcutLinks,
    ::testing::Values(
        LinkCase{.name = "Relative", .directory = "bin", .expected_directory = "@/bin/"},
        LinkCase{.name = "RelativeUntidy",
                 .directory = "./bin/../bin//.",
                 .expected_directory = "@/bin/"},
        LinkCase{.name = "Absolute", .directory = "@/bin", .expected_directory = "@/bin/"},
        LinkCase{.name = "TrailingSlash", .directory = "@/bin/", .expected_directory = "@/bin/"},
        LinkCase{.name = "SymbolicLinkToDirectoryKeptInPaths",
                 .directory = "@/alias",
                 .expected_directory = "@/alias/"},
        LinkCase{.name = "RelativeToPwd",
                 .directory = "bin",
                 .expected_directory = "@/here/bin/",
                 .pwd = "@/here"},
        LinkCase{.name = "ProgramPathNotTidied",
                 .directory = "bin",
                 .expected_directory = "@/bin/",
                 .argument_zero = "./prog/../prog/polysum",
                 .expected_program = "@/./prog/../prog/polysum"},
        LinkCase{.name = "OperandsIgnored",
                 .directory = "bin",
                 .expected_directory = "@/bin/",
                 .operands = {"sha256sum", "prog/polysum", "-author"}}),
    [](const ::testing::TestParamInfo<LinkCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(InstallShortcutTest, ExistingEntriesAreNeverReplacedAndTheRestStillLinked) {
  const std::string kept = tmp_.Write("bin/sha256sum", "not the program");
  const ProgramResult first = Install("bin");
  EXPECT_EQ(first.out,
            Report(Bin(), program_, [](std::string_view name) { return name != "sha256sum"; }));
  EXPECT_EQ(ReadFile(kept), "not the program");

  const ProgramResult second = Install("bin");
  EXPECT_EQ(second.out, Report(Bin(), program_, false));
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(ReadFile(kept), "not the program");
  EXPECT_TRUE(SameFile(Bin() + "md5sum", program_));
}

TEST_F(InstallShortcutTest, UnusableDirectoryOrProgramPathPrintsNothing) {
  struct Case {
    const char* what;
    std::string argument_zero;
    std::string directory;
  };
  tmp_.Write("notes.txt", "not a program");
  std::filesystem::create_directory_symlink("missing", tmp_.Path("dangling"));
  const std::vector<Case> cases{
      {"directory names a file", program_, "prog/polysum"},
      {"directory does not exist", program_, "missing"},
      {"directory is a dangling link", program_, tmp_.Path("dangling")},
      {"program not on PATH", "polysum-not-on-any-path", "bin"},
      {"program path names no executable", tmp_.Path("notes.txt"), "bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = RunProgram(Run({c.argument_zero, "-install", c.directory}));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_empty(Bin()));
  }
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
  const std::optional<ProgramRun> read_only = Unprivileged(Run({program_, "-install", "bin"}));
  if (!read_only) {
    GTEST_SKIP() << "running as root and cannot drop privileges with setpriv";
  }

  const ProgramResult refused = RunProgram(*read_only);
  EXPECT_EQ(refused.out, Report(Bin(), program_, false));
  EXPECT_EQ(refused.err, "");
  EXPECT_EQ(refused.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(Bin()));

  ASSERT_EQ(chmod(Bin().c_str(), 0755), 0);
  EXPECT_EQ(RunProgram(*read_only).out, Report(Bin(), program_, true));
  ExpectAllLinked(Bin());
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
  const std::optional<ProgramRun> run = Unprivileged(Run({program_, "-install", "/"}));
  if (!run) {
    GTEST_SKIP() << "running as root and cannot drop privileges with setpriv";
  }
  std::array<bool, HashNames.size()> existed{};
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    existed.at(i) = EntryExists("/" + std::string(HashNames.at(i).tool_name));
  }

  const ProgramResult result = RunProgram(*run);
  EXPECT_EQ(result.out, Report("/", program_, false));
  EXPECT_EQ(result.exit_code, 0);
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    EXPECT_EQ(EntryExists("/" + std::string(HashNames.at(i).tool_name)), existed.at(i))
        << HashNames.at(i).tool_name;
  }
}

TEST_F(InstallShortcutTest, InstallValueMayLookLikeAnOption) {
  tmp_.MakeDir("-author");
  const ProgramResult result = Install("-author");
  EXPECT_EQ(result.out, Report(tmp_.Path("-author/"), program_, true));
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(InstallShortcutTest, EachCreatedNameSelectsItsAlgorithm) {
  ASSERT_EQ(Install("bin").out, Report(Bin(), program_, true));
  for (const HashAlgorithm& tool : HashNames) {
    const std::string link = Bin() + std::string(tool.tool_name);
    ProgramRun run = Run({link});
    run.binary = link;
    run.input = "abc";
    EXPECT_EQ(RunProgram(run).out, KnownDigest(tool.algorithm, kAbc) + "\n") << tool.tool_name;
  }
}

}  // namespace
}  // namespace polysum::test
