// End-to-end runs for how the invoked name is found: the path worked out from argument
// zero (through PATH when it is a bare name), its final component, and that component
// without its extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

const std::string kAbcSha256 = KnownDigest("sha256sum", kAbc) + "\n";
const std::string kAbcMd5 = KnownDigest("md5sum", kAbc) + "\n";

// A tree of symbolic links to the program, each under a tool's name; some in
// directories whose names hold a dot.
class InvokedNameTest : public ::testing::Test {
 protected:
  InvokedNameTest() {
    for (const char* dir : {"v1.0", "x.y"}) dir_.MakeDir(dir);
    for (const char* link : {"sha256sum", "v1.0/sha256sum", "x.y/sha256sum.exe"}) {
      EXPECT_EQ(symlink(PolysumBinary().c_str(), dir_.Path(link).c_str()), 0) << link;
    }
  }

  TempDir dir_;
};

TEST_F(InvokedNameTest, OnlyTheFinalComponentLosesItsExtension) {
  const Case cases[] = {
      {.name = "dot-slash", .argv = {"./sha256sum"}},
      {.name = "dot-slash in a directory with a dot",
       .argv = {"./sha256sum"},
       .cwd = "{root}/v1.0"},
      {.name = "found along PATH in a directory with a dot",
       .argv = {"sha256sum"},
       .env = {"PATH={root}/v1.0"}},
      {.name = "found along a relative PATH entry with a dot",
       .argv = {"sha256sum"},
       .env = {"PATH=../v1.0"},
       .cwd = "{root}/x.y"},
      {.name = "relative, with an extension, in a directory with a dot",
       .argv = {"x.y/sha256sum.exe"}},
      {.name = "absolute, with an extension, in a directory with a dot",
       .argv = {"{root}/x.y/sha256sum.exe"}},
      {.name = "through the parent of a directory with a dot",
       .argv = {"../v1.0/sha256sum"},
       .cwd = "{root}/x.y"},
  };
  for (Case c : cases) {
    c.input = "abc";
    c.out = kAbcSha256;
    ExpectCase(c, dir_.root());
  }
}

// Without a PATH to search, a bare argument zero gives no tool name, so the first
// operand names the tool, even though the working directory holds sha256sum.
TEST_F(InvokedNameTest, NoPathSearchesNothing) {
  const Case cases[] = {
      {.name = "PATH unset", .env = {}},
      {.name = "PATH empty", .env = {"PATH="}},
  };
  for (Case c : cases) {
    c.argv = {"sha256sum", "md5sum"};
    c.input = "abc";
    c.out = kAbcMd5;
    ExpectCase(c, dir_.root());
  }
}

}  // namespace
}  // namespace polysum::test
