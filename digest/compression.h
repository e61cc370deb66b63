#pragma once

// The compression functions of MD5, SHA-1, SHA-256 and SHA-512 (which SHA-384 shares), in
// each of their forms: the portable one, built for every target, and the CPU forms beside
// it on x86. Only digest/, the tests and the benchmarks include this header.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace polysum {

/// Applies `count` consecutive blocks at `blocks` to `state`: 64-byte blocks for MD5, SHA-1
/// and SHA-256 (32-bit words), 128-byte blocks for SHA-512 (64-bit words). `state` holds
/// the algorithm's chaining words in the order the standard names them (A B C D for MD5,
/// H0 to H4 for SHA-1, H0 to H7 for SHA-2). `blocks` need not be aligned.
template <class Word>
using CompressBlocks = void (*)(Word* state, const unsigned char* blocks, std::size_t count);

/// One form of a compression function.
template <class Word>
struct CompressionForm {
  /// The form's name, as the tests and benchmarks show it: "portable", "sha", "sse2", ...
  std::string_view name;
  /// The `cpu::` bits it needs; 0 for the portable form.
  std::uint32_t needs;
  CompressBlocks<Word> compress;
};

/// The first of `forms` (best first, the portable form last) whose needs `features` meet.
template <class Word>
constexpr const CompressionForm<Word>& ChooseForm(std::span<const CompressionForm<Word>> forms,
                                                  std::uint32_t features) {
  for (const CompressionForm<Word>& form : forms.first(forms.size() - 1)) {
    if ((form.needs & ~features) == 0) return form;
  }
  return forms.back();
}

/// The portable forms, built for every target.
void Md5Blocks(std::uint32_t* state, const unsigned char* blocks, std::size_t count);
void Sha1Blocks(std::uint32_t* state, const unsigned char* blocks, std::size_t count);
void Sha256Blocks(std::uint32_t* state, const unsigned char* blocks, std::size_t count);
void Sha512Blocks(std::uint64_t* state, const unsigned char* blocks, std::size_t count);

}  // namespace polysum
