/*
 * Gives each test its own directory tree, with helpers to fill it, read files back and check who
 * can enter it. The constructor sets the root path that the path-building and file-making calls
 * prefix to their argument, and the destructor removes the tree. Failures are recorded without
 * throwing or ending the test, so a test runs on after one.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace polysum::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/polysum-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory";
    return;
  }
  // Set only on success, so an empty root_ tells the destructor that there is nothing to remove.
  root_ = std::filesystem::canonical(pattern).string();
}

TempDir::~TempDir() {
  if (root_.empty()) return;
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them writable before removal.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
    // is_directory follows links, so without the second check a link's target outside the tree
    // would have its mode changed. The mode is widened before the iterator steps into the
    // directory.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::Path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  std::string target = Path(relative);
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << target;
  return target;
}

std::string TempDir::MakeDir(std::string_view relative) const {
  std::string target = Path(relative);
  std::filesystem::create_directories(target);
  return target;
}

std::string ClosedDirectoryAbove(const std::string& path) {
  const std::filesystem::path start = std::filesystem::path(path).parent_path();
  for (std::filesystem::path dir = start; !dir.empty(); dir = dir.parent_path()) {
    std::error_code ignored;
    // A failed query yields perms::unknown, which has the others_exec bit, so that directory
    // counts as open.
    const std::filesystem::perms perms = std::filesystem::status(dir, ignored).permissions();
    if ((perms & std::filesystem::perms::others_exec) == std::filesystem::perms::none) {
      return dir.string();
    }
    // The parent of "/" is "/" itself, so the loop would never end without this.
    if (dir == dir.root_path()) break;
  }
  return {};
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace polysum::test
