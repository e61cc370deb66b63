// A file over 4 GiB must be digested whole, also by a 32-bit build: its size and offsets
// do not fit in 32 bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "base/io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

TEST(LargeFile, ASparseFileOverFourGibibytesIsDigestedWhole) {
  const test::TempDir dir;
  const std::string path = dir.Path("sparse");
  {
    const UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.Valid());
    // Holes read as zero bytes and take no disk space.
    ASSERT_EQ(ftruncate(file.Get(), (std::int64_t{1} << 32) + 1), 0);
  }
  // MD5 of 2^32 + 1 zero bytes, by Python's hashlib and by `openssl dgst -md5`.
  test::ExpectCase({.name = "sparse",
                    .argv = {test::PolysumBinary(), "md5sum", "sparse"},
                    .out = "f18c798ff5d450dfe4d3acdc12b621ff  sparse\n"},
                   dir.root());
}

}  // namespace
}  // namespace polysum
