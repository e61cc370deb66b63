#include "digest/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/io.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::TempDir;
using Paths = std::vector<std::string>;

std::string Repeat(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated.append(text);
  return repeated;
}

struct PlanCase {
  std::string pattern;
  std::string base;
  std::vector<std::string> names;
};

TEST(PlanExpansion, SplitsDirectoryLevelsOutermostFirst) {
  const std::vector<PlanCase> cases = {
      {"*.txt", ".", {"*.txt"}},
      {"/*", "/", {"*"}},
      {"//*", "/", {"*"}},
      {"sub/../*.c", "sub/..", {"*.c"}},
      {"a/*/b/c*", "a", {"*", "b", "c*"}},
      {"a//*", "a/", {"*"}},
      {"*//x", ".", {"*", "", "x"}},
      {"*/", ".", {"*", ""}},
  };
  for (const PlanCase& c : cases) {
    const std::optional<ExpansionPlan> plan = PlanExpansion(c.pattern);
    ASSERT_TRUE(plan) << c.pattern;
    EXPECT_EQ(plan->base, c.base) << c.pattern;
    EXPECT_EQ(std::vector<std::string>(plan->names.begin(), plan->names.end()), c.names)
        << c.pattern;
  }
}

TEST(PlanExpansion, TenThousandNestedExpansionsAreTooMany) {
  // Every level below "d*" has a wildcard in its prefix: 9999 nested expansions, then 10000.
  const std::optional<ExpansionPlan> within = PlanExpansion("d*" + Repeat("/a", 9998) + "/f");
  ASSERT_TRUE(within);
  EXPECT_EQ(within->names.size(), 10000U);
  EXPECT_FALSE(PlanExpansion("d*" + Repeat("/a", 9999) + "/f"));
  EXPECT_FALSE(PlanExpansion(Repeat("*/", 100000) + "x"));
  // Levels under a plain prefix are no nested expansions.
  EXPECT_TRUE(PlanExpansion(Repeat("a/", 20000) + "*"));
}

// Runs the test body in `path`, going back to the previous directory afterwards.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& path)
      : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(chdir(path.c_str()), 0) << path;
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  ~ScopedWorkingDirectory() { EXPECT_EQ(fchdir(previous_.Get()), 0); }

 private:
  UniqueFd previous_;
};

// The paths of `operands`' list, in order.
Paths Listed(const Paths& operands) {
  const PathList list = GetFileList(operands);
  Paths paths;
  for (std::size_t i = 0; i < list.size(); ++i) paths.emplace_back(list.c_str(i));
  return paths;
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"a.txt", "b.txt", ".hidden", "x1", "x[1]", "z", "\xc3\xa9", "sub/x.c",
                             "sub/.dot.c", "sub/deep/y.c", "sub2/z.c"}) {
      tree_.Write(file, "content");
    }
    std::filesystem::create_symlink("missing", tree_.Path("link"));
  }

  void ExpectList(const Paths& operands, const Paths& expected) const {
    const ScopedWorkingDirectory inside(tree_.root());
    EXPECT_EQ(Listed(operands), expected) << ::testing::PrintToString(operands);
  }

  TempDir tree_;
};

TEST_F(FileListTest, StarListsEveryEntryIncludingHiddenOnesInUnsignedByteOrder) {
  ExpectList({"*"},
             {".hidden", "a.txt", "b.txt", "link", "sub", "sub2", "x1", "x[1]", "z", "\xc3\xa9"});
  ExpectList({".*"}, {".hidden"});
  ExpectList({"?hidden"}, {".hidden"});
}

TEST_F(FileListTest, PlainOperandsAreListedAsGivenWhenTheyExist) {
  ExpectList({"\xc3\xa9", "z", "a.txt"}, {"a.txt", "z", "\xc3\xa9"});
  ExpectList({"sub/"}, {"sub/"});
  ExpectList({"./sub//x.c"}, {"./sub//x.c"});
  ExpectList({"link"}, {"link"});
  ExpectList({"missing", ""}, {});
}

TEST_F(FileListTest, ExpandedPathsAreCleaned) {
  ExpectList({"./*.txt"}, {"a.txt", "b.txt"});
  ExpectList({"sub/../*.txt"}, {"a.txt", "b.txt"});
  ExpectList({"sub//./*.c"}, {"sub/.dot.c", "sub/x.c"});
  ExpectList({tree_.root() + "//sub/./x*"}, {tree_.root() + "/sub/x.c"});
  ExpectList({"/[t]mp"}, {"/tmp"});  // the root's entries get no second slash
}

TEST_F(FileListTest, WildcardDirectoriesAreExpandedLevelByLevel) {
  ExpectList({"*/*.c"}, {"sub/.dot.c", "sub/x.c", "sub2/z.c"});
  ExpectList({"s*/*/*.c"}, {"sub/deep/y.c"});
  ExpectList({"*.txt/*"}, {});      // a file is searched as a directory and yields nothing
  ExpectList({"sub/*/"}, {});       // an empty name pattern matches nothing
  ExpectList({"s*/../*.txt"}, {});  // ".." is never among the names listed
}

TEST_F(FileListTest, BracketsInAnOperandAreAClassEvenWhenTheNameExists) {
  ExpectList({"x[1]"}, {"x1"});
  ExpectList({"x\\[1]"}, {"x[1]"});
}

TEST_F(FileListTest, ABackslashAloneMakesAnOperandAPatternEvenWhenTheNameExists) {
  tree_.Write("\\z", "content");
  ExpectList({"\\a.txt", "sub/\\x.c"}, {"a.txt", "sub/x.c"});
  ExpectList({"\\z"}, {"z"});
}

TEST_F(FileListTest, DirectoriesReachedThroughSymbolicLinksAreSearched) {
  tree_.Write("real/sub/f", "content");
  tree_.Write("other/f", "content");
  std::filesystem::create_directory_symlink("real", tree_.Path("lnk"));
  std::filesystem::create_directory_symlink("../other", tree_.Path("real/via"));
  ExpectList({"lnk/*/f"}, {"lnk/sub/f", "lnk/via/f"});
  ExpectList({"l?k/via/?"}, {"lnk/via/f"});
}

TEST_F(FileListTest, OperandsMergeIntoOneListWithoutRepeats) {
  ExpectList({"b.txt", "*.txt", "./a.txt", "a.txt", "b.txt"}, {"./a.txt", "a.txt", "b.txt"});
}

TEST_F(FileListTest, MalformedPatternsYieldNothingAndTheOthersStillCount) {
  ExpectList({"[", "b.txt", "*[", "sub/[", "sub/[x/*", "x[]", "\\"}, {"b.txt"});
  // Patterns that parse as a whole, with a level that does not: a backslash escapes no
  // separator, and a class ends at one. Names that the other level alone, or the levels
  // as literal text, would match are all there.
  for (const char* file : {"x\\/b", "b", "[a/b]", "b]"}) tree_.Write(file, "content");
  ExpectList({"x\\/b", "[a/b]"}, {});
}

TEST_F(FileListTest, DeepAndHugePatternsNeitherCrashNorRecurse) {
  ExpectList({Repeat("*/", 100000) + "x", "a.txt"}, {"a.txt"});
  ExpectList({Repeat("*/", 9998) + "x", Repeat("*/", 10000) + "x"}, {});
}

TEST(FileList, FindsAFileManyWildcardLevelsDown) {
  const TempDir tree;
  const std::size_t depth = 40;
  tree.Write(Repeat("d/", depth) + "f", "");
  const ScopedWorkingDirectory inside(tree.root());
  EXPECT_EQ(Listed(Paths{Repeat("*/", depth) + "?"}), Paths{Repeat("d/", depth) + "f"});
}

}  // namespace
}  // namespace polysum
