#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace polysum {

/// One tool of the program: the name it answers to and the digest behind it.
struct HashAlgorithm {
  std::string_view tool_name;
  const char* library_name;  ///< Name the crypto library fetches the digest by.
  std::size_t digest_size;   ///< Digest length in bytes.
};

/// The nine tools in their fixed order; the index is the tool's table index.
inline constexpr std::array<HashAlgorithm, 9> HashNames{{
    {"md5sum", "MD5", 16},
    {"sha1sum", "SHA1", 20},
    {"sha256sum", "SHA2-256", 32},
    {"sha384sum", "SHA2-384", 48},
    {"sha512sum", "SHA2-512", 64},
    {"sha3sum224", "SHA3-224", 28},
    {"sha3sum256", "SHA3-256", 32},
    {"sha3sum384", "SHA3-384", 48},
    {"sha3sum512", "SHA3-512", 64},
}};
static_assert(HashNames.front().tool_name == "md5sum");
static_assert(HashNames.back().tool_name == "sha3sum512");

/// Index of the first entry of `table` whose tool name equals `text` byte for
/// byte, or -1 when none does.
int InArray(std::span<const HashAlgorithm> table, std::string_view text);

/// Lowercase hexadecimal of `bytes`, two characters per byte, high half first.
std::string HexEncode(std::span<const unsigned char> bytes);

/// An incremental digest under one tool's algorithm.
class Digest {
 public:
  /// A fresh digest for `tool_name`, which must be one of the nine tool names.
  explicit Digest(std::string_view tool_name);
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;
  ~Digest();

  /// An independent digest that has seen the same bytes as this one.
  [[nodiscard]] Digest Copy() const;

  void Update(std::string_view bytes);

  /// Finishes the digest and returns it as lowercase hexadecimal. Call once.
  std::string FinishHex();

 private:
  struct State;
  explicit Digest(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// Digest of all of `bytes` under `tool_name`, as lowercase hexadecimal.
std::string StrHash(std::string_view tool_name, std::string_view bytes);

}  // namespace polysum
