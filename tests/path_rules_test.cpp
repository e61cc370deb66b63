/*
 * Checks how paths are cleaned, split and worked out from the file system. The first two tests are
 * tables over path text alone. The executable-path tests build files in a temporary directory and
 * pass argument zero, the start-up directory and PATH in as values, so they need no change to the
 * process's own directory or environment. The working-directory tests do change both, which the
 * whole process shares, so their fixture saves and restores them and they must not run beside
 * other tests in the same process.
 */
#include "app/path_rules.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/io.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::TempDir;

// A ".." takes away the element before it. At the root there is none, so "/../../a" gives "/a",
// but a relative path keeps what is left over: in "a/../../b" the first ".." cancels a and the
// second stays, giving "../b". When nothing remains, the result is ".".
TEST(CleanPath, RemovesRedundantElementsLexically) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a//b/./c/..", "a/b"},
      {"/..", "/"},
      {"../../x", "../../x"},
      {"a/..", "."},
      {"", "."},
      {"/", "/"},
      {"///", "/"},
      {"a/b/", "a/b"},
      {"./", "."},
      {"/../../a", "/a"},
      {"a/../../b", "../b"},
      {"..", ".."},
      {"./a/./b/.", "a/b"},
      {"/a/b/../../..", "/"},
      {"x/../../..", "../.."},
  };
  for (const auto& [path, cleaned] : cases) EXPECT_EQ(CleanPath(path), cleaned) << path;
}

// Trailing slashes do not count, so "/a//b//" gives "b". Two inputs have no element to give:
// slashes alone yield "/", and the empty string yields ".".
TEST(FinalComponent, IsTheLastElement) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/usr/bin/md5sum/", "md5sum"},
      {"///", "/"},
      {"", "."},
      {"md5sum", "md5sum"},
      {"a/b", "b"},
      {"/a", "a"},
      {"/a//b//", "b"},
      {".", "."},
  };
  for (const auto& [path, last] : cases) EXPECT_EQ(FinalComponent(path), last) << path;
}

// A directory tree for working out executable paths.
class ExecutablePathTest : public ::testing::Test {
 protected:
  // The mode is set after the write, since one without a write bit would bar it. Unlike a mode
  // given at creation, chmod's is not cut down by the umask.
  std::string MakeFile(std::string_view relative, mode_t mode) {
    std::string path = dir_.Write(relative, "#!/bin/sh\n");
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  // Relative paths resolve in the temporary directory, whatever directory the test program itself
  // runs in.
  [[nodiscard]] StartupFacts Facts(std::optional<std::string> argument_zero) const {
    return {std::move(argument_zero), dir_.root()};
  }

  TempDir dir_;
};

TEST_F(ExecutablePathTest, AbsoluteArgumentZeroIsTakenUnchanged) {
  MakeFile("bin/tool", 0755);
  const std::string spelled = dir_.root() + "//bin/./tool";
  // The doubled slash and the "./" must come back as given: the path is checked but not cleaned.
  EXPECT_EQ(ExecutablePath(Facts(spelled), nullptr), spelled);
}

TEST_F(ExecutablePathTest, RelativeArgumentZeroIsJoinedToTheStartupDirectory) {
  MakeFile("tool", 0755);
  // The join is textual too and keeps the "./". Without a start-up directory there is nothing to
  // join to, hence no answer on the next line.
  EXPECT_EQ(ExecutablePath(Facts("./tool"), nullptr), dir_.root() + "/./tool");
  EXPECT_EQ(ExecutablePath({"./tool", std::nullopt}, nullptr), std::nullopt);
}

TEST_F(ExecutablePathTest, AnyExecuteBitPasses) {
  // A file of its own for each mode: one without a write bit cannot be written again,
  // except by root.
  for (const mode_t mode : {0100, 0010, 0001}) {
    // to_string writes decimal, so the octal modes 0100, 0010 and 0001 give tool64, tool8 and
    // tool1.
    const std::string tool = MakeFile("tool" + std::to_string(mode), mode);
    // One execute bit of the three is enough, even one that does not apply to the file's owner, so
    // an answer does not mean that the current user may run the file.
    EXPECT_TRUE(ExecutablePath(Facts(tool), nullptr)) << std::oct << mode;
  }
}

TEST_F(ExecutablePathTest, CandidatesThatAreNotExecutableFilesFail) {
  MakeFile("plain", 0644);
  dir_.MakeDir("directory");
  // A directory can carry the same mode bits as an executable file, so it has to be ruled out by
  // its type.
  for (const char* name : {"plain", "directory", "missing"}) {
    EXPECT_EQ(ExecutablePath(Facts(dir_.Path(name)), nullptr), std::nullopt) << name;
  }
  EXPECT_EQ(ExecutablePath(Facts(std::nullopt), "/bin"), std::nullopt);
  EXPECT_EQ(ExecutablePath(Facts(""), "/bin"), std::nullopt);
}

TEST_F(ExecutablePathTest, BareNameIsSearchedAlongPath) {
  MakeFile("md5sum", 0755);
  MakeFile("second/tool", 0755);
  MakeFile("bin/md5sum", 0755);
  // An empty entry stands for ".", which is relative to the start-up directory.
  EXPECT_EQ(ExecutablePath(Facts("md5sum"), ":/usr/bin"), dir_.root() + "/./md5sum");
  EXPECT_EQ(ExecutablePath(Facts("md5sum"), "bin"), dir_.root() + "/bin/md5sum");
  // A missing candidate lets the search go on to the next entry, unlike one that exists but cannot
  // be executed, which ends it in the next test.
  const std::string path = dir_.Path("missing") + ":" + dir_.Path("second");
  EXPECT_EQ(ExecutablePath(Facts("tool"), path.c_str()), dir_.Path("second") + "/tool");
  EXPECT_EQ(ExecutablePath(Facts("tool"), ""), std::nullopt);
  EXPECT_EQ(ExecutablePath(Facts("tool"), nullptr), std::nullopt);
  EXPECT_EQ(ExecutablePath({"md5sum", std::nullopt}, "bin"), std::nullopt);
}

TEST_F(ExecutablePathTest, AnEntryHoldingSomethingNotExecutableEndsTheSearch) {
  // The blocking candidate is a directory in "first" and a file without execute bits in "second".
  // The good one in "third" would be returned if the search passed over them.
  dir_.MakeDir("first/md5sum");
  MakeFile("second/md5sum", 0644);
  MakeFile("third/md5sum", 0755);
  for (const char* blocked : {"first", "second"}) {
    const std::string path = dir_.Path(blocked) + ":" + dir_.Path("third");
    EXPECT_EQ(ExecutablePath(Facts("md5sum"), path.c_str()), std::nullopt) << blocked;
  }
}

// Runs each test in a fresh temporary directory with PWD under its control, and puts
// the working directory and PWD back afterwards.
class WorkingDirectoryTest : public ::testing::Test {
 protected:
  // The old directory is held as an open descriptor, so that going back does not depend on its
  // path. It has to be opened before the chdir below.
  WorkingDirectoryTest() : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // The value is copied because later setenv calls may overwrite what getenv points to.
    if (const char* pwd = std::getenv("PWD")) saved_pwd_ = pwd;
    EXPECT_EQ(chdir(dir_.root().c_str()), 0);
  }
  // This body runs before the members are destroyed, so the process has left the temporary
  // directory by the time `dir_` goes.
  ~WorkingDirectoryTest() override {
    EXPECT_EQ(fchdir(saved_.Get()), 0);
    if (saved_pwd_) {
      setenv("PWD", saved_pwd_->c_str(), 1);
    } else {
      unsetenv("PWD");
    }
  }

  TempDir dir_;
  UniqueFd saved_;
  // Empty when PWD was unset, so that it is unset again afterwards and not left as an empty
  // string.
  std::optional<std::string> saved_pwd_;
};

TEST_F(WorkingDirectoryTest, PwdNamingTheSameDirectoryIsTakenAsItIs) {
  ASSERT_EQ(symlink(dir_.root().c_str(), dir_.Path("link").c_str()), 0);
  // The system walks "x/.." element by element, so x has to exist for that spelling to name the
  // directory.
  dir_.MakeDir("x");
  for (const std::string& pwd : {dir_.Path("link"), dir_.root() + "//./", dir_.Path("x/..")}) {
    setenv("PWD", pwd.c_str(), 1);
    EXPECT_EQ(WorkingDirectory(), pwd);
  }
}

TEST_F(WorkingDirectoryTest, OtherwiseTheSystemAnswers) {
  dir_.MakeDir("elsewhere");
  // A relative PWD is never taken, even when it names this very directory.
  ASSERT_EQ(symlink(dir_.root().c_str(), dir_.Path("self").c_str()), 0);
  // "." and "self" do lead to the current directory, so a check that only compared directories
  // would accept them.
  for (const std::string& pwd : {dir_.Path("elsewhere"), dir_.Path("missing"), std::string("rel"),
                                 std::string("."), std::string("self")}) {
    setenv("PWD", pwd.c_str(), 1);
    EXPECT_EQ(WorkingDirectory(), dir_.root()) << pwd;
  }
  unsetenv("PWD");
  EXPECT_EQ(WorkingDirectory(), dir_.root());
}

TEST_F(WorkingDirectoryTest, ARemovedDirectoryIsAFailure) {
  const std::string gone = dir_.MakeDir("gone");
  // The process stays in the directory after its removal, but no path leads there any more.
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  unsetenv("PWD");
  EXPECT_EQ(WorkingDirectory(), std::nullopt);
}

TEST_F(WorkingDirectoryTest, DirectoriesDeeperThanThePathLimitAreWorkedOut) {
  const std::string name(200, 'd');
  std::string expected = dir_.root();
  // Each level adds 201 characters, so with a PATH_MAX of 4096, as on Linux, this makes about 41
  // levels. Each is made and entered by its short name, because a full path of that length would
  // be refused.
  while (expected.size() <= std::size_t{2} * PATH_MAX) {
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(chdir(name.c_str()), 0);
    expected += "/" + name;
  }
  unsetenv("PWD");
  EXPECT_EQ(WorkingDirectory(), expected);
  // The usual removal works by path and cannot reach this deep; climb out removing levels.
  while (expected.size() > dir_.root().size()) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(name.c_str()), 0);
    // Takes off one slash and one name, so the length is back at the root's just when the climb
    // ends there.
    expected.resize(expected.size() - name.size() - 1);
  }
}

TEST_F(WorkingDirectoryTest, AbsolutePathJoinsTheWorkingDirectoryOfThisMoment) {
  ASSERT_EQ(symlink(dir_.root().c_str(), dir_.Path("link").c_str()), 0);
  setenv("PWD", dir_.Path("link").c_str(), 1);
  // The working directory is spelled as PWD has it, so the link stays in the result, and the
  // joined path is then cleaned. An absolute argument, as below, is only cleaned.
  EXPECT_EQ(AbsolutePath("bin/../sub/"), dir_.Path("link/sub"));
  EXPECT_EQ(AbsolutePath(""), dir_.Path("link"));
  EXPECT_EQ(AbsolutePath("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(AbsolutePath("/"), "/");
}

}  // namespace
}  // namespace polysum
