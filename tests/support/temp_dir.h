#pragma once

#include <string>
#include <string_view>

namespace polysum::test {

/// A fresh directory under the system's temporary directory, removed with everything
/// in it when the object goes out of scope, even after a failed assertion.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  /// The directory's absolute path, with no symbolic links in it.
  [[nodiscard]] const std::string& root() const { return root_; }
  /// `relative` under the directory.
  [[nodiscard]] std::string Path(std::string_view relative) const;
  /// Creates or replaces the file `relative` with `content`; parent directories are made.
  /// Returns its path, which a caller that needs only the file ignores.
  // NOLINTNEXTLINE(modernize-use-nodiscard): see above
  std::string Write(std::string_view relative, std::string_view content) const;
  /// Creates the directory `relative` and its parents; returns its path, as Write does.
  // NOLINTNEXTLINE(modernize-use-nodiscard): see above
  std::string MakeDir(std::string_view relative) const;

 private:
  std::string root_;
};

/// The first directory above `path` that only its owner and group may enter (no execute
/// bit for others), so that another user cannot reach `path`; empty when there is none.
std::string ClosedDirectoryAbove(const std::string& path);

/// The whole content of the file at `path`; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace polysum::test
