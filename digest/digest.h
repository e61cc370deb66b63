#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace polysum {

/// The digest algorithms behind the tools, in table order; made from
/// digest/tool_table.txt.
enum class Algorithm : unsigned char {
#include "digest/algorithms.inc"
};

/// One tool of the program: the name it answers to and the digest behind it.
struct Tool {
  std::string_view tool_name;
  Algorithm algorithm;
  std::size_t digest_size;  ///< Digest length in bytes.
};

/// The tools in their fixed order; the index is the tool's table index. The rows are
/// made from digest/tool_table.txt.
inline constexpr auto HashNames = std::to_array<Tool>({
#include "digest/tool_table.inc"
});

/// Index of the first entry of `table` whose tool name equals `text` byte for
/// byte, or -1 when none does.
int InArray(std::span<const Tool> table, std::string_view text);

/// The longest digest of any tool, in bytes.
inline constexpr std::size_t kMaxDigestSize = 64;

/// A digest as lowercase hexadecimal, two characters per byte, high half first, held in
/// place: a file's line needs no heap block for it.
class HexDigest {
 public:
  /// The hexadecimal of `bytes`, which hold at most `kMaxDigestSize` bytes.
  explicit HexDigest(std::span<const unsigned char> bytes);

  [[nodiscard]] std::string_view Text() const { return {chars_.data(), size_}; }

 private:
  std::array<char, 2 * kMaxDigestSize> chars_;
  std::size_t size_;
};

struct DigestBackend;

/// An incremental digest under one tool's algorithm. Its state lives in the object
/// itself.
class Digest {
 public:
  /// Room and alignment for the largest state of any algorithm of the table.
  static constexpr std::size_t kContextSize = 360;
  static constexpr std::size_t kContextAlignment = 16;

  /// A fresh digest for `tool_name`, which must be a tool name of the table.
  explicit Digest(std::string_view tool_name);
  /// A fresh digest for `tool`, a row of `HashNames`: no name to look up, for callers
  /// that make one per file.
  explicit Digest(const Tool& tool);
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  Digest(Digest&& other) noexcept;
  Digest& operator=(Digest&& other) noexcept;
  ~Digest() = default;

  /// An independent digest that has seen the same bytes as this one.
  [[nodiscard]] Digest Copy() const;

  void Update(std::string_view bytes);

  /// Finishes the digest and returns it as lowercase hexadecimal. Call once: the state
  /// is spent.
  HexDigest FinishHex();

 private:
  /// A digest with no state yet.
  explicit Digest(const DigestBackend* backend) : backend_(backend) {}

  const DigestBackend* backend_;  ///< Nothing once moved from.
  alignas(kContextAlignment) std::array<unsigned char, kContextSize> context_;
};

/// Digest of all of `bytes` under `tool_name`, as lowercase hexadecimal.
std::string StrHash(std::string_view tool_name, std::string_view bytes);

}  // namespace polysum
