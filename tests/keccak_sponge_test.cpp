// The SHA-3 sponge over each form of the permutation, against OpenSSL's SHA-3, which only
// this test program links.
#include "digest/keccak_sponge.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "digest/keccak_constants.h"
#include "digest/keccak_interleaved32.h"
#include "digest/keccak_lanes64.h"

namespace polysum {
namespace {

using Bytes = std::vector<unsigned char>;

struct Variant {
  const char* name;
  std::size_t digest_size;
  std::size_t rate;
  const EVP_MD* (*reference)();
};

const std::array<Variant, 4> kVariants = {{
    {"SHA3-224", 28, 144, EVP_sha3_224},
    {"SHA3-256", 32, 136, EVP_sha3_256},
    {"SHA3-384", 48, 104, EVP_sha3_384},
    {"SHA3-512", 64, 72, EVP_sha3_512},
}};

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

Bytes Reference(const Variant& variant, const Bytes& message) {
  const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (!context || EVP_DigestInit_ex(context.get(), variant.reference(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), message.data(), message.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1) {
    ADD_FAILURE() << "OpenSSL's " << variant.name << " failed";
    return {};
  }
  digest.resize(size);
  return digest;
}

Bytes RandomBytes(std::size_t size, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(random));
  return bytes;
}

// Feeds `message` in chunks whose sizes `next_chunk` gives, in turn.
template <class Form, class NextChunk>
Bytes SpongeDigest(const Variant& variant, const Bytes& message, NextChunk next_chunk) {
  KeccakSponge<Form> sponge(variant.rate);
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t size = std::min(next_chunk(), message.size() - at);
    sponge.Update(message.data() + at, size);
    at += size;
  }
  Bytes digest(variant.digest_size);
  sponge.Finish(digest.data(), digest.size());
  return digest;
}

template <class Form>
Bytes WholeDigest(const Variant& variant, const Bytes& message) {
  return SpongeDigest<Form>(variant, message, [&] { return message.size(); });
}

template <class Form>
class KeccakSpongeTest : public testing::Test {};

// Every form of the permutation that the core library holds.
using Forms = testing::Types<KeccakLanes64, KeccakInterleaved32>;
TYPED_TEST_SUITE(KeccakSpongeTest, Forms);

// Up to three blocks of the largest rate and one byte more: every place the padding can
// fall, in the first block, at its last byte, across a block's end, for every rate.
TYPED_TEST(KeccakSpongeTest, EveryLengthUpToThreeBlocksAndOneMatchesTheReference) {
  std::mt19937 random(1);
  const Bytes message = RandomBytes((3 * keccak::kMaxRate) + 1, random);
  for (const Variant& variant : kVariants) {
    for (std::size_t length = 0; length <= message.size(); ++length) {
      const Bytes prefix(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(length));
      ASSERT_EQ(WholeDigest<TypeParam>(variant, prefix), Reference(variant, prefix))
          << variant.name << ", " << length << " bytes";
    }
  }
}

// Chunks that end inside the buffered block, exactly at its end and past it, and the
// program's own reads; random sizes include empty updates.
TYPED_TEST(KeccakSpongeTest, ChunkBoundariesNeverChangeTheDigest) {
  std::mt19937 random(2);
  const Bytes message = RandomBytes(3 * 8192 + 1000, random);
  for (const Variant& variant : kVariants) {
    const Bytes expected = Reference(variant, message);
    for (const std::size_t chunk :
         {std::size_t{1}, variant.rate - 1, variant.rate, variant.rate + 1, std::size_t{8192}}) {
      EXPECT_EQ(SpongeDigest<TypeParam>(variant, message, [&] { return chunk; }), expected)
          << variant.name << ", chunks of " << chunk;
    }
    for (const std::size_t largest : {3 * keccak::kMaxRate, std::size_t{20000}}) {
      std::uniform_int_distribution<std::size_t> size(0, largest);
      EXPECT_EQ(SpongeDigest<TypeParam>(variant, message, [&] { return size(random); }), expected)
          << variant.name << ", random chunks up to " << largest;
    }
  }
}

// Some forms hold lanes complemented; what they hold must still read as the empty state,
// over the widest rate, beyond any digest's length.
TYPED_TEST(KeccakSpongeTest, TheClearedStateReadsAsZeros) {
  typename TypeParam::State state{};
  TypeParam::Clear(state);
  using Output = std::array<unsigned char, keccak::kMaxRate>;
  Output out{};
  out.fill(0x5a);
  TypeParam::Extract(state, out.data(), out.size());
  EXPECT_EQ(out, Output{});
}

}  // namespace
}  // namespace polysum
