#include "digest/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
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
    // Fatal, since the lines below dereference the plan.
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
  // One name for "d*", 9998 for "a" and one for "f": 10000 names, 9999 of them below a wildcard.
  // One more "/a" reaches the limit and gives no plan.
  EXPECT_EQ(within->names.size(), 10000U);
  EXPECT_FALSE(PlanExpansion("d*" + Repeat("/a", 9999) + "/f"));
  EXPECT_FALSE(PlanExpansion(Repeat("*/", 100000) + "x"));
  // Levels under a plain prefix are no nested expansions.
  EXPECT_TRUE(PlanExpansion(Repeat("a/", 20000) + "*"));
}

// Runs the test body in `path`, going back to the previous directory afterwards.
class ScopedWorkingDirectory {
 public:
  // The initializer opens "." before the body changes directory; afterwards "." would already name
  // the new one. The failure is non-fatal because fatal assertions cannot be used in a
  // constructor.
  explicit ScopedWorkingDirectory(const std::string& path)
      : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(chdir(path.c_str()), 0) << path;
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  // Going back by descriptor needs no path. Declare the guard after the TempDir, so that the
  // directory is left before the tree's destructor runs.
  ~ScopedWorkingDirectory() { EXPECT_EQ(fchdir(previous_.Get()), 0); }

 private:
  UniqueFd previous_;
};

// The paths of `list`, in order.
Paths PathsOf(const PathList& list) {
  Paths paths;
  for (std::size_t i = 0; i < list.size(); ++i) paths.emplace_back(list.c_str(i));
  return paths;
}

// The paths of `operands`' list, in order.
Paths Listed(const Paths& operands) {
  return PathsOf(GetFileList(operands));
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "x1" and "x[1]" tell a class from literal brackets, and the name starting with byte 0xC3
    // tells unsigned from signed ordering.
    for (const char* file : {"a.txt", "b.txt", ".hidden", "x1", "x[1]", "z", "\xc3\xa9", "sub/x.c",
                             "sub/.dot.c", "sub/deep/y.c", "sub2/z.c"}) {
      tree_.Write(file, "content");
    }
    // The target is never created, so listing "link" shows that the entry itself counts, not what
    // it points to.
    std::filesystem::create_symlink("missing", tree_.Path("link"));
  }

  void ExpectList(const Paths& operands, const Paths& expected) const {
    const ScopedWorkingDirectory inside(tree_.root());
    EXPECT_EQ(Listed(operands), expected) << ::testing::PrintToString(operands);
  }

  TempDir tree_;
};

// As a signed char 0xC3 is -61 and would sort before '.', which is 46; unsigned it is 195 and
// comes last.
TEST_F(FileListTest, StarListsEveryEntryIncludingHiddenOnesInUnsignedByteOrder) {
  ExpectList({"*"},
             {".hidden", "a.txt", "b.txt", "link", "sub", "sub2", "x1", "x[1]", "z", "\xc3\xa9"});
  ExpectList({".*"}, {".hidden"});
  ExpectList({"?hidden"}, {".hidden"});
}

TEST_F(FileListTest, PlainOperandsAreListedAsGivenWhenTheyExist) {
  ExpectList({"\xc3\xa9", "z", "a.txt"}, {"a.txt", "z", "\xc3\xa9"});
  ExpectList({"sub/"}, {"sub/"});
  // A plain operand keeps its spelling, unlike the expanded paths in the next test.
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
  ExpectList({"link/*"}, {});       // so is a symbolic link that leads nowhere
  ExpectList({"sub/*/"}, {});       // an empty name pattern matches nothing
  ExpectList({"s*/../*.txt"}, {});  // ".." is never among the names listed
}

TEST_F(FileListTest, ANamedPipeSearchedAsADirectoryYieldsNothingAndIsNotWaitedOn) {
  // Opening the pipe to read it would wait for a writer that never comes: the alarm ends
  // such a wait with a failure rather than a hung suite.
  ASSERT_EQ(mkfifo(tree_.Path("pipe").c_str(), 0600), 0);
  alarm(10);
  ExpectList({"pipe/*", "p*/*", "pipe/x"}, {});
  alarm(0);
  ExpectList({"p*"}, {"pipe"});
}

TEST_F(FileListTest, BracketsInAnOperandAreAClassEvenWhenTheNameExists) {
  ExpectList({"x[1]"}, {"x1"});
  ExpectList({"x\\[1]"}, {"x[1]"});
}

TEST_F(FileListTest, ABackslashAloneMakesAnOperandAPatternEvenWhenTheNameExists) {
  tree_.Write("\\z", "content");
  ExpectList({"\\a.txt", "sub/\\x.c"}, {"a.txt", "sub/x.c"});
  // The pattern means an escaped "z", so the file whose name really starts with a backslash is not
  // listed.
  ExpectList({"\\z"}, {"z"});
}

TEST_F(FileListTest, DirectoriesReachedThroughSymbolicLinksAreSearched) {
  tree_.Write("real/sub/f", "content");
  tree_.Write("other/f", "content");
  std::filesystem::create_directory_symlink("real", tree_.Path("lnk"));
  // A relative target is resolved from the link's own directory, so "real/via" leads to "other" at
  // the top of the tree.
  std::filesystem::create_directory_symlink("../other", tree_.Path("real/via"));
  ExpectList({"lnk/*/f"}, {"lnk/sub/f", "lnk/via/f"});
  ExpectList({"l?k/via/?"}, {"lnk/via/f"});
}

TEST_F(FileListTest, OperandsMergeIntoOneListWithoutRepeats) {
  // Repeats are judged by spelling: "./a.txt" and "a.txt" name one file but both stay.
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
  // The first pattern has 9998 nested levels, within the limit, and finds nothing in so shallow a
  // tree; the second has 10000 and is refused.
  ExpectList({Repeat("*/", 9998) + "x", Repeat("*/", 10000) + "x"}, {});
}

PathList ListOf(const Paths& paths) {
  PathList list;
  for (const std::string& path : paths) list.Add(path);
  return list;
}

// The order std::string gives, which compares as unsigned bytes too, without repeats.
Paths Reference(Paths paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

TEST(PathListSort, OrdersAsUnsignedBytesWithPrefixesFirstAndDropsRepeats) {
  const struct {
    const char* name;
    Paths paths;
    Paths sorted;
  } cases[] = {
      {"a prefix first", {"ab", "a", "abc", "", "a"}, {"", "a", "ab", "abc"}},
      {"bytes of 0x80 and above after the others",
       {"d/a\xff", "d/a\x7f", "d/a\x80", "d/a\x01", "d/\xc3\xa9", "d/z"},
       {"d/a\x01", "d/a\x7f", "d/a\x80", "d/a\xff", "d/z", "d/\xc3\xa9"}},
      {"agreeing beyond the common prefix and the first keys",
       {"dir/x-shared-part-10", "dir/x-shared-part-1", "dir/y", "dir/x-shared-part-0",
        "dir/x-shared", "dir/x-shared-part-1", "dir/x-shared-part-\x80"},
       {"dir/x-shared", "dir/x-shared-part-0", "dir/x-shared-part-1", "dir/x-shared-part-10",
        "dir/x-shared-part-\x80", "dir/y"}},
      {"one path, repeated", {"same/path", "same/path", "same/path"}, {"same/path"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    PathList list = ListOf(c.paths);
    list.SortUnique();
    EXPECT_EQ(PathsOf(list), c.sorted) << c.name;
  }
}

// Thousands of paths over a few bytes, high ones among them, in runs long and short that
// agree in more bytes than one key holds, with prefixes of each other and repeats.
TEST(PathListSort, ManyPathsAgreeingInLongRunsSortAsStrings) {
  std::mt19937 random(35);
  const std::string alphabet = "ab/\x01\x7f\x80\xff";
  for (const std::size_t count : {std::size_t{40}, std::size_t{5000}}) {
    Paths paths;
    for (std::size_t i = 0; i < count; ++i) {
      std::string path = i % 3 == 0 ? "folder/common-nam" : "folder/common-";
      for (std::size_t length = random() % 14; length > 0; --length) {
        path.push_back(alphabet[random() % alphabet.size()]);
      }
      paths.push_back(path);
    }
    PathList list = ListOf(paths);
    list.SortUnique();
    EXPECT_EQ(PathsOf(list), Reference(paths)) << count << " paths";
  }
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
