#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace polysum {

/// Size of the block that output lines are collected in before one write.
inline constexpr std::size_t kOutputBlockSize = std::size_t{64} * 1024;

/// Whole lines for one descriptor, collected so that many of them go out in one write.
/// A line is never split across two writes. Writing line by line instead suits a
/// terminal, where a reader watches each line come.
class OutputBlock {
 public:
  OutputBlock(int fd, bool line_by_line) : fd_(fd), line_by_line_(line_by_line) {}

  /// Adds the lines that `pieces` make when joined, writing the block first when they
  /// would not fit in it; lines that do not fit in an empty block, or every line when
  /// writing line by line, are written at once, in one write. Returns the errno of a
  /// failed write, or 0.
  int Add(std::initializer_list<std::string_view> pieces);

  /// Writes the lines held, if any. Returns the errno of a failed write, or 0. The lines
  /// of a failed write are dropped.
  int Flush();

 private:
  int fd_;
  bool line_by_line_;
  std::size_t used_ = 0;
  std::array<char, kOutputBlockSize> bytes_;  // untouched until used
};

}  // namespace polysum
