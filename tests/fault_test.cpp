// Faults the program must not hide: lost output, failed reads, and an environment that
// tries to change the crypto library's behaviour. Also reads and writes that come in
// pieces or are interrupted, which must change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::ProgramResult;
using test::ProgramRun;
using test::RunProgram;
using test::TempDir;

const std::string kMillionA = test::TestMessage(test::kMillionA);
const std::string kMillionASha256 = test::KnownDigest("sha256sum", test::kMillionA);
const std::string kAbcSha256 = test::KnownDigest("sha256sum", test::kAbc);
const std::string kWriteError = "polysum: write error: No space left on device\n";

class FaultTest : public ::testing::Test {
 protected:
  [[nodiscard]] ProgramRun Run(std::vector<std::string> arguments) const {
    ProgramRun run;
    run.argv = {test::PolysumBinary()};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.cwd = dir_.root();
    return run;
  }
  // The environment for a run with the fault-injecting shim preloaded.
  static std::vector<std::string> ShimEnvironment(std::vector<std::string> settings) {
    settings.emplace_back("PATH=/usr/bin:/bin");
    settings.push_back(std::string("LD_PRELOAD=") + POLYSUM_FAULT_SHIM);
    // Sanitizer runtimes want to be loaded first; the shim does not need them.
    settings.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return settings;
  }

  TempDir dir_;
};

TEST_F(FaultTest, LostOutputIsReportedOnceAndEndsTheRunWithStatusOne) {
  dir_.Write("a", "abc");
  dir_.Write("b", "abc");
  const std::string bin = dir_.MakeDir("bin");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"files, stopping at the first", {"sha256sum", "a", "b"}},
      {"standard input", {"sha256sum"}},
      {"installer", {"-install", bin}},
      {"banner", {"-author"}},
  };
  for (const Case& c : cases) {
    ProgramRun run = Run(c.arguments);
    run.input = "abc";
    run.stdout_path = "/dev/full";
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.err, kWriteError) << c.name;
    EXPECT_EQ(result.exit_code, 1) << c.name;
  }
  // The installer stopped after the first link, whose report was lost.
  EXPECT_EQ(access((bin + "/md5sum").c_str(), F_OK), 0);
  EXPECT_NE(access((bin + "/sha1sum").c_str(), F_OK), 0);
}

TEST_F(FaultTest, AFailedReadOfStandardInputPrintsNoDigest) {
  ProgramRun run = Run({"sha256sum"});
  run.stdin_path = dir_.root();  // Reading a directory fails with EISDIR.
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "polysum: standard input: Is a directory\n");
  EXPECT_EQ(result.exit_code, 1);
}

TEST_F(FaultTest, MessagesNameTheProgramAsInvoked) {
  const std::string link = dir_.Path("sha256sum");
  ASSERT_EQ(symlink(test::PolysumBinary().c_str(), link.c_str()), 0);
  ProgramRun run;
  run.argv = {link, "/proc/self/mem"};
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.err, "sha256sum: /proc/self/mem: Input/output error\n");
  EXPECT_EQ(result.exit_code, 1);
}

TEST_F(FaultTest, AReadFailingMidFileGivesNoDigestForThatFile) {
  dir_.Write("big", kMillionA);
  dir_.Write("small", "abc");
  ProgramRun run = Run({"sha256sum", "big", "small"});
  // "small" is read in full before the limit; "big" fails part-way through.
  run.env = ShimEnvironment({"POLYSUM_FAULT_READ_LIMIT=20000"});
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.out, kAbcSha256 + "  small\n");
  EXPECT_EQ(result.err, "polysum: big: Input/output error\n");
  EXPECT_EQ(result.exit_code, 1);
}

TEST_F(FaultTest, ShortReadsInterruptionsAndPartialWritesChangeNothing) {
  dir_.Write("big", kMillionA);
  dir_.Write("small", "abc");
  for (const char* seed : {"1", "2", "3"}) {
    ProgramRun files = Run({"sha256sum", "big", "small"});
    files.env = ShimEnvironment({std::string("POLYSUM_FAULT_CHAOS=") + seed});
    const ProgramResult from_files = RunProgram(files);
    const std::string expected = kMillionASha256 + "  big\n" += kAbcSha256 + "  small\n";
    EXPECT_EQ(from_files.out, expected) << seed;
    EXPECT_EQ(from_files.exit_code, 0);

    ProgramRun input = Run({"sha256sum"});
    input.env = files.env;
    input.input = "\t " + kMillionA + "\r\n";
    const ProgramResult from_input = RunProgram(input);
    EXPECT_EQ(from_input.out, kMillionASha256 + "\n") << seed;
    EXPECT_EQ(from_input.exit_code, 0);

    ProgramRun error = Run({"-x"});
    error.env = files.env;
    EXPECT_EQ(RunProgram(error).err.substr(0, 34), "flag provided but not defined: -x\n") << seed;
  }
}

TEST_F(FaultTest, TheEnvironmentCannotReconfigureTheCryptoLibrary) {
  const std::string marker = dir_.Path("module-was-loaded");
  const std::string modules = dir_.MakeDir("modules");
  for (const char* name : {"default.so", "legacy.so", "fips.so"}) {
    ASSERT_EQ(symlink(POLYSUM_MARKER_MODULE, (modules + "/" + name).c_str()), 0);
  }
  // Were this read, the marker module would be loaded and every fetch would ask for it.
  const std::string config = dir_.Write("openssl.cnf",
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
  ProgramRun run = Run({"sha256sum"});
  run.input = "abc";
  run.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "OPENSSL_CONF=" + config,
                                     "OPENSSL_MODULES=" + modules, "POLYSUM_MARKER_FILE=" + marker};
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.out, kAbcSha256 + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a module was loaded";
}

}  // namespace
}  // namespace polysum
