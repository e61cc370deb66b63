#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "digest/keccak_constants.h"

namespace polysum {

/// The Keccak sponge of the SHA-3 hash functions over a permutation `Form` (such as
/// `KeccakLanes64`): the bytes fed in are absorbed a block of `rate` bytes at a time, the
/// rest held until the next update or the end. Trivially copyable, so it may be moved
/// with memcpy.
template <class Form>
class KeccakSponge {
 public:
  /// The largest rate of the SHA-3 hash functions, which the forms take.
  static constexpr std::size_t kMaxRate = keccak::kMaxRate;

  /// An empty sponge of `rate` bytes, a multiple of 8 no greater than `kMaxRate`.
  explicit KeccakSponge(std::size_t rate) : rate_(rate) { Form::Clear(state_); }

  void Update(const unsigned char* data, std::size_t size) {
    if (fill_ > 0) {
      const std::size_t taken = std::min(size, rate_ - fill_);
      std::memcpy(buffer_.data() + fill_, data, taken);
      fill_ += taken;
      data += taken;
      size -= taken;
      if (fill_ < rate_) return;
      Form::AbsorbBlocks(state_, buffer_.data(), 1, rate_);
      fill_ = 0;
    }
    const std::size_t blocks = size / rate_;
    if (blocks > 0) Form::AbsorbBlocks(state_, data, blocks, rate_);
    fill_ = size - blocks * rate_;
    std::memcpy(buffer_.data(), data + blocks * rate_, fill_);
  }

  /// Pads the message with SHA-3's domain bits and pad10*1, absorbs the last block and
  /// writes the first `size` bytes of the output (at most the rate) to `out`. The sponge
  /// is finished.
  void Finish(unsigned char* out, std::size_t size) {
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(fill_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(rate_), 0);
    // The domain bits 01 of SHA-3 and the first bit of pad10*1, then its last bit; the
    // two share one byte when a single byte of the block is left.
    buffer_[fill_] ^= 0x06U;
    buffer_[rate_ - 1] ^= 0x80U;
    Form::AbsorbBlocks(state_, buffer_.data(), 1, rate_);
    Form::Extract(state_, out, size);
  }

 private:
  typename Form::State state_;
  std::array<unsigned char, kMaxRate> buffer_{};
  std::size_t rate_;
  std::size_t fill_ = 0;  ///< Bytes held in `buffer_`, always fewer than the rate.
};

}  // namespace polysum
