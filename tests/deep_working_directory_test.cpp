// A working directory too deep for the system to name is worked out by walking up
// through its parents, one descriptor at a time: more levels than the run may hold
// descriptors open, so every one must be closed once the walk is past it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/io.h"
#include "tests/support/install_report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

constexpr const char* kLevel = "dddd";

// `count` times `text`.
std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// A chain of directories named kLevel in `top`, too long for its paths to be used: it
// is made and removed through descriptors.
class DirectoryChain {
 public:
  DirectoryChain(std::string top, int levels) : top_(std::move(top)), levels_(levels) {
    UniqueFd current(open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < levels_ && current.Valid(); ++i) {
      EXPECT_EQ(mkdirat(current.Get(), kLevel, 0700), 0) << "level " << i;
      current = UniqueFd(openat(current.Get(), kLevel, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    EXPECT_TRUE(current.Valid());
  }
  DirectoryChain(const DirectoryChain&) = delete;
  DirectoryChain& operator=(const DirectoryChain&) = delete;

  // Climbs out from the bottom, removing each level and whatever was put in it.
  ~DirectoryChain() {
    UniqueFd current(open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < levels_ && current.Valid(); ++i) {
      current = UniqueFd(openat(current.Get(), kLevel, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    for (int i = 0; i < levels_ && current.Valid(); ++i) {
      for (const std::string& name : left_behind_) unlinkat(current.Get(), name.c_str(), 0);
      current = UniqueFd(openat(current.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      unlinkat(current.Get(), kLevel, AT_REMOVEDIR);
    }
  }

  // Makes the symbolic link `name` to `target` at `level` (1 the first) of the chain.
  void Link(int level, const std::string& name, const std::string& target) {
    left_behind_.push_back(name);
    UniqueFd current(open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < level && current.Valid(); ++i) {
      current = UniqueFd(openat(current.Get(), kLevel, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    EXPECT_EQ(symlinkat(target.c_str(), current.Get(), name.c_str()), 0) << name;
  }

 private:
  std::string top_;
  int levels_;
  std::vector<std::string> left_behind_;
};

TEST(DeepWorkingDirectory, IsWorkedOutWithAFewDescriptorsAtATime) {
  // 1100 levels of five bytes each, well beyond the path limit.
  constexpr int kLevels = 1100;
  constexpr int kFirstLink = 600;
  static_assert(kLevels * 5 > PATH_MAX);
  const TempDir tmp;
  const std::string program = tmp.MakeDir("prog") + "/polysum";
  std::filesystem::copy_file(PolysumBinary(), program);
  tmp.MakeDir("bin");
  tmp.MakeDir("deep");
  DirectoryChain chain(tmp.Path("deep"), kLevels);
  // Each link's text stays short enough; the run starts at the bottom through both.
  ASSERT_EQ(symlink(("deep/" + Repeat("dddd/", kFirstLink)).c_str(), tmp.Path("down").c_str()), 0);
  chain.Link(kFirstLink, "down", Repeat("dddd/", kLevels - kFirstLink));

  // Installing into a directory named relative to the bottom, back up at the top, needs
  // the working directory. The run may hold 64 descriptors.
  ExpectCase({.name = "deep working directory",
              .argv = {program, "-install", Repeat("../", kLevels + 1) + "bin"},
              .cwd = "{root}/down/down",
              .binary = program,
              .wrapper = {"/bin/sh", "-c", "ulimit -n 64 && exec \"$0\" \"$@\""},
              .out = Report("{root}/bin/", program, true)},
             tmp.root());
}

}  // namespace
}  // namespace polysum::test
