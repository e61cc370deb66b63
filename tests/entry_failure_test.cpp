// Failures that no mode handles reach the entry point: one message on standard error and
// status 1, with standard output holding whole lines only. Memory is made short by the
// fault-injecting shim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

const std::string kPolysum = test::PolysumBinary();

using test::FaultShimEnvironment;

class EntryFailureTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

// Messages begin with the name the program was started by, as every other message does.
TEST_F(EntryFailureTest, AnOperandTooBigToHoldEndsInOutOfMemory) {
  ASSERT_EQ(symlink(kPolysum.c_str(), dir_.Path("sha3sum256").c_str()), 0);
  const std::string operand(120000, 'a');
  const test::Case cases[] = {
      {.name = "under the dispatcher",
       .argv = {kPolysum, "sha256sum", operand},
       .err = "polysum: out of memory\n"},
      {.name = "under a tool name",
       .argv = {"{root}/sha3sum256", operand},
       .err = "sha3sum256: out of memory\n"},
      {.name = "under a name with controls, quoted",
       .argv = {"tool\x1b[2J", "sha256sum", operand},
       .err = "\"tool\\x1b[2J\": out of memory\n"},
  };
  for (test::Case c : cases) {
    c.env = FaultShimEnvironment("POLYSUM_FAULT_MALLOC_LIMIT=100000");
    c.status = 1;
    test::ExpectCase(c, dir_.root());
  }
}

TEST_F(EntryFailureTest, TheDigestLibraryShortOfMemoryEndsInItsFailure) {
  dir_.Write("a", "abc");
  ASSERT_EQ(symlink(kPolysum.c_str(), dir_.Path("sha3sum256").c_str()), 0);
  // libgcrypt asks for over a kilobyte for each digest it opens. PWD spares the program
  // a buffer of PATH_MAX bytes for the working directory.
  std::vector<std::string> env = FaultShimEnvironment("POLYSUM_FAULT_MALLOC_LIMIT=1000");
  env.emplace_back("PWD={root}");
  test::ExpectCase({.name = "the digest library short of memory",
                    .argv = {"{root}/sha3sum256", "a"},
                    .env = env,
                    .err = "sha3sum256: the digest library failed\n",
                    .status = 1},
                   dir_.root());
}

TEST_F(EntryFailureTest, AFailureMidwayKeepsTheLinesAlreadyComplete) {
  // libgcrypt allocates for every file, so it fails at the first file after standard
  // output was written to, well before the last of many files.
  constexpr int kFiles = 2000;
  std::vector<std::string> argv = {kPolysum, "sha3sum256"};
  std::vector<std::string> lines;
  const std::string digest = test::KnownDigest("sha3sum256", test::kAbc);
  for (int i = 0; i < kFiles; ++i) {
    argv.push_back(std::to_string(100000 + i));
    dir_.Write(argv.back(), "abc");
    lines.push_back(digest + "  " + argv.back() + "\n");
  }
  const test::RunResult result = test::RunCase(
      {.argv = argv, .env = FaultShimEnvironment("POLYSUM_FAULT_MALLOC_AFTER_OUTPUT=1")},
      dir_.root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "polysum: the digest library failed\n");
  std::size_t complete = 0;
  std::string expected;
  while (complete < lines.size() && result.out.size() > expected.size()) {
    expected += lines[complete++];
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_GT(complete, 0U);
  EXPECT_LT(complete, lines.size());
}

// The shim limits every way of allocating, since a library may use any: LibreSSL takes its
// digest contexts from calloc, and under AddressSanitizer operator new calls no malloc.
TEST(FaultShimAllocations, EachFailsPastTheLimitAndWorksBelowIt) {
  const char* const functions[] = {"malloc",
                                   "calloc",
                                   "realloc",
                                   "reallocarray",
                                   "aligned_alloc",
                                   "posix_memalign",
                                   "memalign",
                                   "valloc",
                                   "pvalloc",
                                   "operator new",
                                   "operator new[]",
                                   "operator new nothrow",
                                   "operator new[] nothrow",
                                   "operator new aligned",
                                   "operator new[] aligned",
                                   "operator new aligned nothrow",
                                   "operator new[] aligned nothrow"};
  const std::pair<std::string, int> sizes[] = {{"1024", 0}, {"65536", 1}};
  for (const char* function : functions) {
    for (const auto& [size, status] : sizes) {
      test::ExpectCase({.name = std::string(function) + ", " + size + " bytes",
                        .argv = {POLYSUM_ALLOCATION_PROBE, function, size},
                        .env = FaultShimEnvironment("POLYSUM_FAULT_MALLOC_LIMIT=4096"),
                        .binary = POLYSUM_ALLOCATION_PROBE,
                        .status = status});
    }
  }
}

}  // namespace
}  // namespace polysum
