#pragma once

// Words of the Merkle–Damgård digests read from and written to bytes in either order,
// written out byte by byte: compilers turn each into one load or store, with a byte swap
// where the orders differ.

#include <cstddef>
#include <cstdint>

namespace polysum {

/// The order of a word's bytes in a digest's message and output: MD5's little-endian,
/// SHA's big-endian.
enum class ByteOrder : unsigned char { kLittle, kBig };

/// The `Word` whose bytes in `order` start at `bytes`.
template <class Word, ByteOrder kOrder>
constexpr Word LoadWord(const unsigned char* bytes) {
  Word word = 0;
  for (std::size_t i = 0; i < sizeof(Word); ++i) {
    const std::size_t place = kOrder == ByteOrder::kBig ? sizeof(Word) - 1 - i : i;
    word |= Word{bytes[i]} << (8 * place);
  }
  return word;
}

/// Writes the bytes of `word` in `order` to `bytes`.
template <class Word, ByteOrder kOrder>
constexpr void StoreWord(Word word, unsigned char* bytes) {
  for (std::size_t i = 0; i < sizeof(Word); ++i) {
    const std::size_t place = kOrder == ByteOrder::kBig ? sizeof(Word) - 1 - i : i;
    bytes[i] = static_cast<unsigned char>(word >> (8 * place));
  }
}

/// The big-endian words of SHA's messages.
inline std::uint32_t LoadBig32(const unsigned char* bytes) {
  return LoadWord<std::uint32_t, ByteOrder::kBig>(bytes);
}
inline std::uint64_t LoadBig64(const unsigned char* bytes) {
  return LoadWord<std::uint64_t, ByteOrder::kBig>(bytes);
}

}  // namespace polysum
