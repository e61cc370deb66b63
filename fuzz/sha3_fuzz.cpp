// The input is a count, that many update sizes and then a message. The four SHA-3 digests,
// fed the message in updates of those sizes taken in turn (a size of 0 is an empty
// update), must equal OpenSSL's digests of the whole message, through the program's
// digest and through the sponge over every form of the permutation.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "digest/digest.h"
#include "digest/keccak_interleaved32.h"
#include "digest/keccak_lanes64.h"
#include "digest/keccak_sponge.h"
#include "fuzz/chunked_message.h"

namespace {

using polysum::fuzz::ChunkedMessage;

struct Variant {
  std::string_view tool_name;
  std::size_t digest_size;
  const EVP_MD* (*reference)();
};

constexpr std::array<Variant, 4> kVariants = {{
    {"sha3sum224", 28, EVP_sha3_224},
    {"sha3sum256", 32, EVP_sha3_256},
    {"sha3sum384", 48, EVP_sha3_384},
    {"sha3sum512", 64, EVP_sha3_512},
}};

using Digest = std::array<unsigned char, 64>;

Digest Reference(const Variant& variant, std::string_view message) {
  Digest digest{};
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned int size = 0;
  const bool done = context != nullptr &&
                    EVP_DigestInit_ex(context, variant.reference(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, message.data(), message.size()) == 1 &&
                    EVP_DigestFinal_ex(context, digest.data(), &size) == 1;
  EVP_MD_CTX_free(context);
  if (!done || size != variant.digest_size) std::abort();
  return digest;
}

std::string Hex(const Digest& digest, std::size_t size) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4U];
    hex += kDigits[digest[i] & 0x0FU];
  }
  return hex;
}

template <class Form>
void CheckSponge(const Variant& variant, const ChunkedMessage& input, const Digest& expected) {
  polysum::KeccakSponge<Form> sponge(200 - 2 * variant.digest_size);
  input.Split([&](std::string_view piece) {
    sponge.Update(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  });
  Digest digest{};
  sponge.Finish(digest.data(), variant.digest_size);
  if (digest != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<ChunkedMessage> read = ChunkedMessage::Read(data, size);
  if (!read) return 0;
  const ChunkedMessage& input = *read;
  for (const Variant& variant : kVariants) {
    const Digest expected = Reference(variant, input.message);
    polysum::Digest digest(variant.tool_name);
    input.Split([&](std::string_view piece) { digest.Update(piece); });
    if (digest.FinishHex().Text() != Hex(expected, variant.digest_size)) std::abort();
    // Every form of the permutation that the core library holds.
    CheckSponge<polysum::KeccakLanes64>(variant, input, expected);
    CheckSponge<polysum::KeccakInterleaved32>(variant, input, expected);
  }
  return 0;
}
