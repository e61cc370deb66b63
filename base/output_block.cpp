/*
 * Gathers lines in a fixed block and writes it once the next lines would not fit; nothing flushes
 * on destruction, so the caller must end with `Flush`.
 */
#include "base/output_block.h"

#include <algorithm>
#include <string>

#include "base/io.h"

namespace polysum {

int OutputBlock::Add(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  // With 65530 of 65536 bytes used, 6 more still fit and 7 force a flush.
  if (size > bytes_.size() - used_) {
    if (const int error = Flush(); error != 0) return error;
  }
  // The block is empty on this path, so writing around it keeps the lines in order.
  if (line_by_line_ || size > bytes_.size()) {
    std::string joined;
    joined.reserve(size);
    for (const std::string_view piece : pieces) joined.append(piece);
    return WriteAll(fd_, joined);
  }
  for (const std::string_view piece : pieces) {
    std::copy(piece.begin(), piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += piece.size();
  }
  return 0;
}

int OutputBlock::Flush() {
  if (used_ == 0) return 0;
  const std::string_view held(bytes_.data(), used_);
  used_ = 0;
  return WriteAll(fd_, held);
}

}  // namespace polysum
