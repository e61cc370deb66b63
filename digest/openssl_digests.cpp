// MD5, SHA-1 and SHA-2 from libcrypto's own digest functions. They are deprecated in
// OpenSSL 3 in favour of the provider interface, but the provider machinery costs more
// at start-up than digesting a small input, and linking it pulls in every algorithm of
// the library. This file alone uses them.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/md5.h>
#include <openssl/sha.h>

#include <array>
#include <new>
#include <stdexcept>

#include "digest/digest_backend.h"

namespace polysum {
namespace {

template <class Context, int (*Init)(Context*), int (*Update)(Context*, const void*, std::size_t),
          int (*Final)(unsigned char*, Context*)>
struct OpenSslDigest {
  static_assert(sizeof(Context) <= Digest::kContextSize);
  static_assert(alignof(Context) <= Digest::kContextAlignment);

  static Context* State(void* context) { return static_cast<Context*>(context); }

  static void Check(int result) {
    if (result != 1) throw std::runtime_error("the digest library failed");
  }
  static void Start(void* context) { Check(Init(new (context) Context)); }
  static void Feed(void* context, const void* data, std::size_t size) {
    Check(Update(State(context), data, size));
  }
  static void Finish(void* context, unsigned char* out) { Check(Final(out, State(context))); }
  static void CopyTo(const void* context, void* destination) {
    new (destination) Context(*static_cast<const Context*>(context));
  }
  static void Release(void* /*context*/) {}

  static constexpr DigestBackend Backend(std::size_t digest_size) {
    return {digest_size, Start, Feed, Finish, CopyTo, Release};
  }
};

using Md5 = OpenSslDigest<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>;
using Sha1 = OpenSslDigest<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>;
using Sha256 = OpenSslDigest<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>;
using Sha384 = OpenSslDigest<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>;
using Sha512 = OpenSslDigest<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>;

constexpr std::array kServed{
    ServedAlgorithm{Algorithm::kMd5, Md5::Backend(MD5_DIGEST_LENGTH)},
    ServedAlgorithm{Algorithm::kSha1, Sha1::Backend(SHA_DIGEST_LENGTH)},
    ServedAlgorithm{Algorithm::kSha256, Sha256::Backend(SHA256_DIGEST_LENGTH)},
    ServedAlgorithm{Algorithm::kSha384, Sha384::Backend(SHA384_DIGEST_LENGTH)},
    ServedAlgorithm{Algorithm::kSha512, Sha512::Backend(SHA512_DIGEST_LENGTH)},
};
static_assert(MatchesToolTable(kServed));

}  // namespace

const DigestBackend* OpenSslBackend(Algorithm algorithm) {
  return FindBackend(kServed, algorithm);
}

}  // namespace polysum
