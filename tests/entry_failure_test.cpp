// Failures that no mode handles reach the entry point: one message on standard error and
// status 1, with standard output holding whole lines only. Memory is made short by the
// fault-injecting shim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

const std::string kPolysum = test::PolysumBinary();

// Under AddressSanitizer operator new is the sanitizer's own, which the shim cannot make
// fail: it never calls malloc.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYSUM_UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(POLYSUM_UNDER_ADDRESS_SANITIZER)
constexpr bool kNewBypassesMalloc = true;
#else
constexpr bool kNewBypassesMalloc = false;
#endif

using test::FaultShimEnvironment;

class EntryFailureTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

// Messages begin with the name the program was started by, as every other message does.
TEST_F(EntryFailureTest, AnOperandTooBigToHoldEndsInOutOfMemory) {
  if (kNewBypassesMalloc) GTEST_SKIP() << "the sanitizer's operator new does not call malloc";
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

}  // namespace
}  // namespace polysum
