#include "base/output_block.h"

#include <algorithm>

#include "base/io.h"

namespace polysum {

int OutputBlock::Add(std::string_view lines) {
  if (lines.size() > bytes_.size() - used_) {
    if (const int error = Flush(); error != 0) return error;
  }
  if (line_by_line_ || lines.size() > bytes_.size()) return WriteAll(fd_, lines);
  std::copy(lines.begin(), lines.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(used_));
  used_ += lines.size();
  return 0;
}

int OutputBlock::Flush() {
  if (used_ == 0) return 0;
  const std::string_view held(bytes_.data(), used_);
  used_ = 0;
  return WriteAll(fd_, held);
}

}  // namespace polysum
