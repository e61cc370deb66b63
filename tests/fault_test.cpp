// Faults the program must not hide: lost output, failed reads, and an environment that
// tries to change the crypto library's behaviour. Also reads and writes that come in
// pieces or are interrupted, which must change nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "digest/hash_names.h"
#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usage.h"

namespace polysum {
namespace {

using test::Case;
using test::TempDir;

const std::string kPolysum = test::PolysumBinary();
const std::string kMillionA = test::TestMessage(test::kMillionA);
const std::string kMillionASha256 = test::KnownDigest("sha256sum", test::kMillionA);
const std::string kAbcSha256 = test::KnownDigest("sha256sum", test::kAbc);
const std::string kWriteError = "polysum: write error: No space left on device\n";

// The environment for a run with the fault-injecting shim preloaded.
std::vector<std::string> ShimEnvironment(const std::string& setting) {
  return {setting, "PATH=/usr/bin:/bin", std::string("LD_PRELOAD=") + POLYSUM_FAULT_SHIM,
          // Sanitizer runtimes want to be loaded first; the shim does not need them.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

class FaultTest : public ::testing::Test {
 protected:
  void Expect(const Case& c) const { test::ExpectCase(c, dir_.root()); }

  TempDir dir_;
};

TEST_F(FaultTest, LostOutputIsReportedOnceAndEndsTheRunWithStatusOne) {
  dir_.Write("a", "abc");
  dir_.Write("b", "abc");
  dir_.MakeDir("bin");
  const Case cases[] = {
      {.name = "files, stopping at the first", .argv = {kPolysum, "sha256sum", "a", "b"}},
      {.name = "standard input", .argv = {kPolysum, "sha256sum"}},
      {.name = "installer", .argv = {kPolysum, "-install", "{root}/bin"}},
      {.name = "banner", .argv = {kPolysum, "-author"}},
  };
  for (Case c : cases) {
    c.input = "abc";
    c.stdout_to = test::Stdout::kFull;
    c.err = kWriteError;
    c.status = 1;
    Expect(c);
  }
}

TEST_F(FaultTest, AFailedReadOfStandardInputPrintsNoDigest) {
  Expect({.name = "directory as standard input",
          .argv = {kPolysum, "sha256sum"},
          .stdin_path = "{root}",  // Reading a directory fails with EISDIR.
          .err = "polysum: standard input: Is a directory\n",
          .status = 1});
}

TEST_F(FaultTest, MessagesNameTheProgramAsInvoked) {
  ASSERT_EQ(symlink(kPolysum.c_str(), dir_.Path("sha256sum").c_str()), 0);
  Expect({.name = "invoked as sha256sum",
          .argv = {"{root}/sha256sum", "/proc/self/mem"},
          .err = "sha256sum: /proc/self/mem: Input/output error\n",
          .status = 1});
}

TEST_F(FaultTest, AReadFailingMidFileGivesNoDigestForThatFile) {
  dir_.Write("big", kMillionA);
  dir_.Write("small", "abc");
  // "small" is read in full before the limit; "big" fails part-way through.
  Expect({.name = "read limit",
          .argv = {kPolysum, "sha256sum", "big", "small"},
          .env = ShimEnvironment("POLYSUM_FAULT_READ_LIMIT=20000"),
          .out = kAbcSha256 + "  small\n",
          .err = "polysum: big: Input/output error\n",
          .status = 1});
}

TEST_F(FaultTest, ShortReadsInterruptionsAndPartialWritesChangeNothing) {
  dir_.Write("big", kMillionA);
  dir_.Write("small", "abc");
  const std::string files_out = kMillionASha256 + "  big\n" + kAbcSha256 + "  small\n";
  for (const std::string seed : {"1", "2", "3"}) {
    const std::vector<std::string> chaos = ShimEnvironment("POLYSUM_FAULT_CHAOS=" + seed);
    const Case cases[] = {
        {.name = "files, seed " + seed,
         .argv = {kPolysum, "sha256sum", "big", "small"},
         .env = chaos,
         .out = files_out},
        {.name = "standard input, seed " + seed,
         .argv = {kPolysum, "sha256sum"},
         .env = chaos,
         .input = "\t " + kMillionA + "\r\n",
         .out = kMillionASha256 + "\n"},
        {.name = "option error, seed " + seed,
         .argv = {kPolysum, "-x"},
         .env = chaos,
         .err = "flag provided but not defined: -x\n" + test::ExpectedUsage(kPolysum),
         .status = 2},
    };
    for (const Case& c : cases) Expect(c);
  }
}

TEST_F(FaultTest, TheEnvironmentCannotReconfigureTheCryptoLibrary) {
  const std::string marker = dir_.Path("module-was-loaded");
  const std::string modules = dir_.MakeDir("modules");
  for (const char* name : {"default.so", "legacy.so", "fips.so"}) {
    ASSERT_EQ(symlink(POLYSUM_MARKER_MODULE, (modules + "/" + name).c_str()), 0);
  }
  // Were this read, the marker module would be loaded and every fetch would ask for it.
  dir_.Write("openssl.cnf",
             "openssl_conf = init\n"
             "[init]\n"
             "providers = providers\n"
             "alg_section = algorithms\n"
             "[providers]\n"
             "marker = marker\n"
             "[marker]\n"
             "module = " POLYSUM_MARKER_MODULE
             "\n"
             "activate = 1\n"
             "[algorithms]\n"
             "default_properties = provider=marker\n");
  Expect({.name = "hostile crypto environment",
          .argv = {kPolysum, "sha256sum"},
          .env = {"PATH=/usr/bin:/bin", "OPENSSL_CONF={root}/openssl.cnf",
                  "OPENSSL_MODULES={root}/modules", "POLYSUM_MARKER_FILE={root}/module-was-loaded",
                  "LIBGCRYPT_FORCE_FIPS_MODE=1"},
          .input = "abc",
          .out = kAbcSha256 + "\n"});
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a module was loaded";
}

// A crypto library forced into its FIPS mode must still give every tool its digest.
class ForcedFipsModeTest : public ::testing::TestWithParam<HashAlgorithm> {};

TEST_P(ForcedFipsModeTest, ChangesNoDigest) {
  const std::string tool(GetParam().tool_name);
  test::ExpectCase({.name = tool,
                    .argv = {kPolysum, tool},
                    .env = {"PATH=/usr/bin:/bin", "LIBGCRYPT_FORCE_FIPS_MODE=1"},
                    .input = "abc",
                    .out = test::KnownDigest(GetParam().algorithm, test::kAbc) + "\n"});
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ForcedFipsModeTest, ::testing::ValuesIn(HashNames),
                         [](const ::testing::TestParamInfo<HashAlgorithm>& param_info) {
                           return std::string(param_info.param.tool_name);
                         });

}  // namespace
}  // namespace polysum
