// MD5, SHA-1, SHA-256, SHA-384 and SHA-512: the block buffer over each one's compression
// function, in the form this run chose.
#include <array>
#include <cstdint>
#include <new>
#include <type_traits>

#include "digest/block_buffer.h"
#include "digest/compression_forms.h"
#include "digest/digest_backend.h"

namespace polysum {
namespace {

// The initial chaining words. MD5's (RFC 1321, section 3.3) are SHA-1's first four, which
// RFC 1321 writes as their bytes in little-endian order.
constexpr std::array<std::uint32_t, 4> kMd5Initial = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                      0x10325476};
// FIPS 180-4, section 5.3.1.
constexpr std::array<std::uint32_t, 5> kSha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                       0x10325476, 0xc3d2e1f0};
// The first 32 bits of the fractional parts of the square roots of the first 8 primes
// (section 5.3.3).
constexpr std::array<std::uint32_t, 8> kSha256Initial = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
// The first 64 bits of the fractional parts of the square roots of the 9th to 16th primes
// (section 5.3.4).
constexpr std::array<std::uint64_t, 8> kSha384Initial = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
// Those of the first 8 primes (section 5.3.5).
constexpr std::array<std::uint64_t, 8> kSha512Initial = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

template <Algorithm kAlgorithm, ByteOrder kOrder, const auto& kForms, const auto& kInitial>
struct MerkleDamgardDigest {
  using Word = typename std::remove_cvref_t<decltype(kInitial)>::value_type;
  using Buffer = BlockBuffer<Word, kOrder>;
  static_assert(std::is_trivially_copyable_v<Buffer>);
  static_assert(sizeof(Buffer) <= Digest::kContextSize);
  static_assert(alignof(Buffer) <= Digest::kContextAlignment);

  static constexpr std::size_t kDigestSize = DigestSizeOf(kAlgorithm);
  static_assert(kDigestSize > 0 && kDigestSize <= kInitial.size() * sizeof(Word));

  static Buffer& State(void* context) { return *static_cast<Buffer*>(context); }

  static void Start(void* context) { new (context) Buffer(kInitial, ChosenForm<kForms>()); }
  static void Feed(void* context, const void* data, std::size_t size) {
    State(context).Update(static_cast<const unsigned char*>(data), size);
  }
  static void Finish(void* context, unsigned char* out) { State(context).Finish(out, kDigestSize); }

  static constexpr DigestBackend kBackend{kDigestSize, Start, Feed, Finish};
};

using Md5 = MerkleDamgardDigest<Algorithm::kMd5, ByteOrder::kLittle, kMd5Forms, kMd5Initial>;
using Sha1 = MerkleDamgardDigest<Algorithm::kSha1, ByteOrder::kBig, kSha1Forms, kSha1Initial>;
using Sha256 =
    MerkleDamgardDigest<Algorithm::kSha256, ByteOrder::kBig, kSha256Forms, kSha256Initial>;
// SHA-384 is SHA-512 from other initial words, cut to its 48 bytes.
using Sha384 =
    MerkleDamgardDigest<Algorithm::kSha384, ByteOrder::kBig, kSha512Forms, kSha384Initial>;
using Sha512 =
    MerkleDamgardDigest<Algorithm::kSha512, ByteOrder::kBig, kSha512Forms, kSha512Initial>;

}  // namespace

const DigestBackend kMd5Backend = Md5::kBackend;
const DigestBackend kSha1Backend = Sha1::kBackend;
const DigestBackend kSha256Backend = Sha256::kBackend;
const DigestBackend kSha384Backend = Sha384::kBackend;
const DigestBackend kSha512Backend = Sha512::kBackend;

}  // namespace polysum
