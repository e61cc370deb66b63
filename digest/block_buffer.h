#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "digest/byte_order.h"
#include "digest/compression.h"

namespace polysum {

/// Writes the length field that ends the padding of a message of `bytes` bytes: its length
/// in bits, in two words of `Word` (64 bits for 32-bit words, 128 for 64-bit ones), most
/// significant byte first for big-endian `kOrder`. The bits beyond 64 are the carry out of
/// the byte count's shift.
template <class Word, ByteOrder kOrder>
constexpr void WriteLengthField(std::uint64_t bytes, unsigned char* out) {
  constexpr std::size_t kFieldSize = 2 * sizeof(Word);
  std::array<std::uint64_t, 2> bits{bytes << 3U, bytes >> 61U};  // low, high
  for (std::size_t i = 0; i < kFieldSize; ++i) {
    const std::size_t place = kOrder == ByteOrder::kBig ? kFieldSize - 1 - i : i;
    out[i] = static_cast<unsigned char>(bits.at(place / 8) >> (8 * (place % 8)));
  }
}

/// The message buffer of the Merkle–Damgård digests (MD5, SHA-1, SHA-2): the bytes fed in
/// are compressed a block of 16 words at a time, the rest held until the next update or the
/// end, where the message is padded with a 1 bit, zeros and its length. Trivially copyable,
/// so it may be moved with memcpy.
template <class Word, ByteOrder kOrder>
class BlockBuffer {
 public:
  static constexpr std::size_t kBlockSize = 16 * sizeof(Word);
  /// The most chaining words of any of the digests, SHA-2's eight.
  static constexpr std::size_t kMaxStateWords = 8;

  /// An empty message under the initial chaining words `initial` and `compress`.
  BlockBuffer(std::span<const Word> initial, CompressBlocks<Word> compress) : compress_(compress) {
    std::copy(initial.begin(), initial.end(), state_.begin());
  }

  void Update(const unsigned char* data, std::size_t size) {
    const std::size_t fill = Fill();
    length_ += size;
    if (fill > 0) {
      const std::size_t taken = std::min(size, kBlockSize - fill);
      std::memcpy(buffer_.data() + fill, data, taken);
      if (fill + taken < kBlockSize) return;
      compress_(state_.data(), buffer_.data(), 1);
      data += taken;
      size -= taken;
    }
    const std::size_t blocks = size / kBlockSize;
    if (blocks > 0) compress_(state_.data(), data, blocks);
    std::memcpy(buffer_.data(), data + blocks * kBlockSize, size - blocks * kBlockSize);
  }

  /// Pads the message, compresses its last blocks and writes the first `size` bytes of the
  /// chaining words (at most all eight) to `out`. The buffer is finished.
  void Finish(unsigned char* out, std::size_t size) {
    constexpr std::size_t kLengthAt = kBlockSize - 2 * sizeof(Word);
    std::size_t fill = Fill();
    buffer_[fill++] = 0x80U;
    if (fill > kLengthAt) {
      std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(fill), buffer_.end(), 0);
      compress_(state_.data(), buffer_.data(), 1);
      fill = 0;
    }
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(fill),
              buffer_.begin() + static_cast<std::ptrdiff_t>(kLengthAt), 0);
    WriteLengthField<Word, kOrder>(length_, buffer_.data() + kLengthAt);
    compress_(state_.data(), buffer_.data(), 1);
    std::array<unsigned char, kMaxStateWords * sizeof(Word)> bytes{};
    for (std::size_t i = 0; i < state_.size(); ++i) {
      StoreWord<Word, kOrder>(state_.at(i), bytes.data() + i * sizeof(Word));
    }
    std::memcpy(out, bytes.data(), std::min(size, bytes.size()));
  }

 private:
  /// Bytes held in `buffer_`, always fewer than a block.
  [[nodiscard]] std::size_t Fill() const { return static_cast<std::size_t>(length_ % kBlockSize); }

  std::array<Word, kMaxStateWords> state_{};
  std::array<unsigned char, kBlockSize> buffer_{};
  std::uint64_t length_ = 0;  ///< Bytes of the message so far.
  CompressBlocks<Word> compress_;
};

}  // namespace polysum
