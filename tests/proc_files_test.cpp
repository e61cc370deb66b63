// Files that only Linux's /proc offers: one that opens as a regular file and then fails to
// read, and one that shows a size of 0 and still has content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/known_answers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using test::ExpectCase;
using test::TempDir;

const std::string kAbcSha256 = test::KnownDigest("sha256sum", test::kAbc);
const std::string kAbcMd5 = test::KnownDigest("md5sum", test::kAbc);

const std::string kPolysum = test::PolysumBinary();

TEST(FileHash, AReadErrorIsReportedInsteadOfADigestAndTheRunGoesOn) {
  // The program's own memory from address 0: opens as a regular file, then fails to read.
  const TempDir dir;
  dir.Write("z", "abc");
  ExpectCase({.name = "memory",
              .argv = {kPolysum, "md5sum", "/proc/self/mem", "z"},
              .out = kAbcMd5 + "  z\n",
              .err = "polysum: /proc/self/mem: Input/output error\n",
              .status = 1},
             dir.root());
}

TEST(FileHash, AReadErrorKeepsItsPlaceAmongTheLinesWhenBothStreamsShareAFile) {
  // The program's own memory from address 0: opens as a regular file, then fails to read.
  const TempDir dir;
  dir.Write("a", "abc");
  dir.Write("z", "abc");
  std::filesystem::create_symlink("/proc/self/mem", dir.Path("m"));
  ExpectCase({.name = "merged",
              .argv = {kPolysum, "sha256sum", "a", "m", "z"},
              .stdout_to = test::Stdout::kMerged,
              .out = kAbcSha256 + "  a\npolysum: m: Input/output error\n" + kAbcSha256 + "  z\n",
              .status = 1},
             dir.root());
}

TEST(FileHash, AFileThatShowsNoSizeIsReadWhole) {
  if (test::RunsUnderEmulator()) GTEST_SKIP() << "the emulator shows its own command line";
  // /proc files show a size of 0 and still have content; this one is the program's
  // arguments, each ended by a NUL byte. Digest by Python's hashlib.
  ExpectCase({.name = "/proc/self/cmdline",
              .argv = {"polysum", "sha256sum", "/proc/self/cmdline"},
              .out = "9ebbfba967c7b455ef39001b252e13c714ded62eea5522af2e6ffe1083b295ce"
                     "  /proc/self/cmdline\n"});
}

}  // namespace
}  // namespace polysum
