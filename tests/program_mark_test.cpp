/*
 * Checks the search for the program's mark on files written with the mark whole, split or
 * incomplete at chosen offsets, then on the built program itself.
 */
#include "base/program_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

TEST(ProgramMark, IsFoundWhereverItLiesInTheFile) {
  const test::TempDir dir;
  const std::string mark(kProgramMark);
  struct MarkCase {
    const char* name;
    std::string content;
    bool carries;
  };
  // The offsets sit around multiples of 8192: after 8187 filler bytes, five bytes of the mark end
  // at offset 8191 and the rest starts at 8192, so a partial match must carry over, yet be dropped
  // when "-" comes next.
  const MarkCase cases[] = {
      {"alone", mark, true},
      {"across two reads", std::string(8192 - 5, 'x') + mark + "tail", true},
      {"at the end of the second read", std::string(2 * 8192 - mark.size(), 'x') + mark, true},
      {"all but its last byte", std::string(8190, 'x') + mark.substr(0, mark.size() - 1), false},
      {"cut by a byte between reads",
       std::string(8192 - 5, 'x') + mark.substr(0, 5) + "-" + mark.substr(5), false},
      {"empty", "", false},
  };
  for (const MarkCase& c : cases) {
    EXPECT_EQ(CarriesProgramMark(dir.Write(c.name, c.content).c_str()), c.carries) << c.name;
  }
  // A path that cannot be read as a file counts as unmarked.
  EXPECT_FALSE(CarriesProgramMark(dir.Path("missing").c_str()));
  EXPECT_FALSE(CarriesProgramMark(dir.root().c_str())) << "a directory";
}

TEST(ProgramMark, TheBuiltProgramCarriesIt) {
  EXPECT_TRUE(CarriesProgramMark(test::PolysumBinary().c_str()));
  EXPECT_FALSE(CarriesProgramMark("/bin/sh"));
}

}  // namespace
}  // namespace polysum
