// A system that refuses the program's promises ends the run as a digest library that
// cannot start does: "NAME: <reason>" on standard error, nothing else, status 1. The
// emulated build refuses the promise string that POLYSUM_PLEDGE_REFUSE names with EPERM,
// as OpenBSD refuses a promise the process no longer holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

std::string RefusalMessage(const std::string& promises, const std::string& name = "polysum") {
  return name + ": cannot pledge \"" + promises + "\": Operation not permitted\n";
}

Case Refusing(const std::string& promises, Case c) {
  c.binary = POLYSUM_PLEDGE_EMULATED;
  if (c.env.empty()) c.env = {"PATH=/usr/bin:/bin"};
  c.env.push_back("POLYSUM_PLEDGE_REFUSE=" + promises);
  return c;
}

TEST(RefusedPledge, EndsTheRunWithTheReasonAndStatusOne) {
  const TempDir dir;
  dir.Write("file", "abc");
  const std::string abc_sha256 = KnownDigest(Algorithm::kSha256, kAbc);
  // argv[0] "polysum" is found on no PATH, so the first operand names the tool.
  const Case cases[] = {
      Refusing("stdio rpath cpath", {.name = "at start",
                                     .argv = {"polysum", "sha256sum", "file"},
                                     .err = RefusalMessage("stdio rpath cpath"),
                                     .status = 1}),
      Refusing("stdio rpath", {.name = "before the files",
                               .argv = {"polysum", "sha256sum", "file"},
                               .err = RefusalMessage("stdio rpath"),
                               .status = 1}),
      Refusing("stdio", {.name = "before standard input",
                         .argv = {"polysum", "sha256sum"},
                         .input = "abc",
                         .err = RefusalMessage("stdio"),
                         .status = 1}),
      Refusing("stdio", {.name = "before the banner",
                         .argv = {"polysum", "-author"},
                         .err = RefusalMessage("stdio"),
                         .status = 1}),
      // The usage text and an option error are written under "stdio" alone.
      Refusing("stdio", {.name = "before the usage text",
                         .argv = {"polysum", "-h"},
                         .err = RefusalMessage("stdio"),
                         .status = 1}),
      Refusing("stdio", {.name = "before an option error",
                         .argv = {"polysum", "-no-such-option"},
                         .err = RefusalMessage("stdio"),
                         .status = 1}),
      // The name comes from argument zero, read before the first promises.
      Refusing("stdio rpath cpath", {.name = "at start, under the invoked name",
                                     .argv = {"/nowhere/sha256sum", "file"},
                                     .err = RefusalMessage("stdio rpath cpath", "sha256sum"),
                                     .status = 1}),
      // The refusal is of that one string: the other modes run as ever.
      Refusing("stdio", {.name = "files unaffected",
                         .argv = {"polysum", "sha256sum", "file"},
                         .out = abc_sha256 + "  file\n"}),
      Refusing("stdio rpath", {.name = "standard input unaffected",
                               .argv = {"polysum", "sha256sum"},
                               .input = "abc",
                               .out = abc_sha256 + "\n"}),
  };
  for (const Case& c : cases) ExpectCase(c, dir.root());
}

// A message longer than the stack's line, with memory too short to join it on the heap,
// still goes out whole, in pieces.
TEST(RefusedPledge, AMessageTooLongToJoinGoesOutWhole) {
  const std::string name(9000, 'n');
  const std::string limit = "POLYSUM_FAULT_MALLOC_LIMIT=" + std::to_string(name.size() + 16);
  ExpectCase(Refusing("stdio rpath cpath", {.name = "a name of 9000 bytes",
                                            .argv = {name, "sha256sum"},
                                            .env = FaultShimEnvironment(limit),
                                            .err = RefusalMessage("stdio rpath cpath", name),
                                            .status = 1}));
}

}  // namespace
}  // namespace polysum::test
