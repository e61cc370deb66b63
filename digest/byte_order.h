#pragma once

// Words of the Merkle–Damgård digests read from and written to bytes in either order,
// written out byte by byte: compilers turn each into one load or store, with a byte swap
// where the orders differ.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace polysum {

/// The order of a word's bytes in a digest's message and output: MD5's little-endian,
/// SHA's big-endian.
enum class ByteOrder : unsigned char { kLittle, kBig };

/// The place value, in bits, of byte `index` of a `Word` in `order`.
template <class Word, ByteOrder kOrder>
constexpr unsigned BitsBelow(std::size_t index) {
  return 8 * static_cast<unsigned>(kOrder == ByteOrder::kBig ? sizeof(Word) - 1 - index : index);
}

/// The `Word` whose bytes in `order` start at `bytes`. A fold over the bytes rather than a
/// loop: GCC leaves a loop of four or eight steps rolled at -O2, and then finds no load in it.
template <class Word, ByteOrder kOrder>
constexpr Word LoadWord(const unsigned char* bytes) {
  return [bytes]<std::size_t... kIndex>(std::index_sequence<kIndex...> /*indices*/) {
    return static_cast<Word>(((Word{bytes[kIndex]} << BitsBelow<Word, kOrder>(kIndex)) | ...));
  }
  (std::make_index_sequence<sizeof(Word)>());
}

/// Writes the bytes of `word` in `order` to `bytes`.
template <class Word, ByteOrder kOrder>
constexpr void StoreWord(Word word, unsigned char* bytes) {
  [ word, bytes ]<std::size_t... kIndex>(std::index_sequence<kIndex...> /*indices*/) {
    ((bytes[kIndex] = static_cast<unsigned char>(word >> BitsBelow<Word, kOrder>(kIndex))), ...);
  }
  (std::make_index_sequence<sizeof(Word)>());
}

/// The big-endian words of SHA's messages.
inline std::uint32_t LoadBig32(const unsigned char* bytes) {
  return LoadWord<std::uint32_t, ByteOrder::kBig>(bytes);
}
inline std::uint64_t LoadBig64(const unsigned char* bytes) {
  return LoadWord<std::uint64_t, ByteOrder::kBig>(bytes);
}

}  // namespace polysum
