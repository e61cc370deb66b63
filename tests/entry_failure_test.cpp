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

// The shim limits every way of allocating, since a library may use any: under
// AddressSanitizer operator new calls no malloc.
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
