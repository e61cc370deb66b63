// SHA-3 through libcrypto's EVP interface, the one way LibreSSL offers it. Its context is
// opaque, so each digest holds a pointer to one on the heap. The library is told not to
// read a configuration file: on OpenSSL that file could load a module that changes what
// a digest name fetches.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <new>
#include <stdexcept>

#include "digest/digest_backend.h"

namespace polysum {
namespace {

[[noreturn]] void Fail() {
  throw std::runtime_error("the digest library failed");
}

void Check(int result) {
  if (result != 1) Fail();
}

void StartLibrary() {
  static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  if (!started) throw std::runtime_error("cannot start the digest library");
}

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using OwnedContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

OwnedContext NewContext() {
  OwnedContext context(EVP_MD_CTX_new());
  if (!context) Fail();
  return context;
}

template <const EVP_MD* (*kMessageDigest)(), std::size_t kDigestSize>
struct EvpDigest {
  static_assert(sizeof(EVP_MD_CTX*) <= Digest::kContextSize);
  static_assert(alignof(EVP_MD_CTX*) <= Digest::kContextAlignment);

  static EVP_MD_CTX* Handle(const void* context) {
    return *static_cast<EVP_MD_CTX* const*>(context);
  }

  static void Start(void* context) {
    StartLibrary();
    OwnedContext owned = NewContext();
    Check(EVP_DigestInit_ex(owned.get(), kMessageDigest(), nullptr));
    new (context) EVP_MD_CTX*(owned.release());
  }
  static void Feed(void* context, const void* data, std::size_t size) {
    Check(EVP_DigestUpdate(Handle(context), data, size));
  }
  static void Finish(void* context, unsigned char* out) {
    unsigned int size = 0;
    Check(EVP_DigestFinal_ex(Handle(context), out, &size));
    if (size != kDigestSize) Fail();
  }
  static void CopyTo(const void* context, void* destination) {
    OwnedContext copy = NewContext();
    Check(EVP_MD_CTX_copy_ex(copy.get(), Handle(context)));
    new (destination) EVP_MD_CTX*(copy.release());
  }
  static void Release(void* context) { EVP_MD_CTX_free(Handle(context)); }

  static constexpr DigestBackend kBackend{kDigestSize, Start, Feed, Finish, CopyTo, Release};
};

constexpr std::array kServed{
    ServedAlgorithm{Algorithm::kSha3_224, EvpDigest<EVP_sha3_224, 28>::kBackend},
    ServedAlgorithm{Algorithm::kSha3_256, EvpDigest<EVP_sha3_256, 32>::kBackend},
    ServedAlgorithm{Algorithm::kSha3_384, EvpDigest<EVP_sha3_384, 48>::kBackend},
    ServedAlgorithm{Algorithm::kSha3_512, EvpDigest<EVP_sha3_512, 64>::kBackend},
};
static_assert(MatchesToolTable(kServed));

}  // namespace

const DigestBackend* Sha3Backend(Algorithm algorithm) {
  return FindBackend(kServed, algorithm);
}

}  // namespace polysum
