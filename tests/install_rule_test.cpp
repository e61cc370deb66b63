#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "digest/hash_names.h"
#include "tests/support/links.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace polysum::test {
namespace {

// `text` with every run of white space made one space, as before CMake wrapped it.
std::string Unwrapped(std::string_view text) {
  std::string unwrapped;
  for (const char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!space) {
      unwrapped += c;
    } else if (unwrapped.empty() || unwrapped.back() != ' ') {
      unwrapped += ' ';
    }
  }
  return unwrapped;
}

// `cmake --install` of this build into a staging directory: the prefix lies inside the
// temporary tree too, so an install that ignored DESTDIR would show there, not in /usr.
class InstallRuleTest : public ::testing::Test {
 protected:
  [[nodiscard]] RunResult Install() const {
    return RunCase({.argv = {"cmake", "--install", POLYSUM_BUILD_DIR, "--prefix", prefix_},
                    .env = {"PATH=/usr/bin:/bin", "DESTDIR=" + stage_},
                    .binary = POLYSUM_CMAKE_COMMAND});
  }

  [[nodiscard]] std::string Staged(std::string_view relative) const {
    return stage_ + prefix_ + "/" + std::string(relative);
  }

  [[nodiscard]] std::string Program() const { return Staged(POLYSUM_INSTALL_BINDIR "/polysum"); }
  [[nodiscard]] std::string ToolName(std::string_view name) const {
    return Staged(POLYSUM_INSTALL_BINDIR "/" + std::string(name));
  }

  void ExpectInstalled() const {
    EXPECT_EQ(ReadFile(Program()), ReadFile(POLYSUM_BUILT_PROGRAM));
    for (const HashAlgorithm& tool : HashNames) {
      EXPECT_TRUE(SameFile(ToolName(tool.tool_name), Program())) << tool.tool_name;
    }
    EXPECT_EQ(ReadFile(Staged(POLYSUM_INSTALL_MANDIR "/man1/polysum.1")),
              ReadFile(POLYSUM_MAN_PAGE));
    EXPECT_FALSE(std::filesystem::exists(prefix_)) << "DESTDIR was ignored";
  }

  TempDir tmp_;
  std::string prefix_ = tmp_.Path("prefix");
  std::string stage_ = tmp_.Path("stage");
};

TEST_F(InstallRuleTest, StagesProgramToolNamesAndManualAndCanRunAgain) {
  const RunResult first = Install();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  ExpectInstalled();
  std::size_t bin_entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Staged(POLYSUM_INSTALL_BINDIR))) {
    ++bin_entries;
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
  EXPECT_EQ(bin_entries, 1 + HashNames.size());

  const RunResult second = Install();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  ExpectInstalled();
  for (const HashAlgorithm& tool : HashNames) {
    EXPECT_NE(second.out.find("Up-to-date: " + ToolName(tool.tool_name) + "\n"), std::string::npos)
        << tool.tool_name;
  }
  EXPECT_EQ(second.err, "");
}

TEST_F(InstallRuleTest, ReinstallOverAnOutdatedProgramRelinksTheNames) {
  ASSERT_EQ(Install().status, 0);
  // Rewritten in place, so the nine names show the outdated program as well, as after an
  // earlier release was installed.
  std::ofstream(Program(), std::ios::binary | std::ios::trunc) << "#!/bin/sh\necho outdated\n";
  ASSERT_EQ(ReadFile(ToolName("md5sum")), "#!/bin/sh\necho outdated\n");

  const RunResult again = Install();
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  ExpectInstalled();
}

TEST_F(InstallRuleTest, ForeignEntryIsLeftAsItIsWithAWarning) {
  std::filesystem::create_directories(Staged(POLYSUM_INSTALL_BINDIR));
  std::ofstream(ToolName("sha1sum")) << "someone else's tool\n";

  const RunResult result = Install();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(ReadFile(ToolName("sha1sum")), "someone else's tool\n");
  EXPECT_NE(Unwrapped(result.err).find(ToolName("sha1sum") + " exists and is not this polysum"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(SameFile(ToolName("md5sum"), Program()));
  EXPECT_TRUE(SameFile(ToolName("sha3sum512"), Program()));
}

}  // namespace
}  // namespace polysum::test
