// SHA-3 from libgcrypt. The library is started only by runs that need SHA-3. It decides
// on FIPS mode before main, from the environment and /etc; SHA-3 is allowed in that
// mode too, and every result is checked, so the environment can make a run fail loudly
// but never change a digest.
#include <gcrypt.h>

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "digest/digest_backend.h"

namespace polysum {
namespace {

[[noreturn]] void Fail() {
  throw std::runtime_error("the digest library failed");
}

void StartLibrary() {
  static const bool started = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    // Digests never need secure memory; asking for none also keeps the library from
    // warning about it on standard error.
    return gcry_control(GCRYCTL_DISABLE_SECMEM, 0) == 0 &&
           gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0) == 0;
  }();
  if (!started) throw std::runtime_error("cannot start the digest library");
}

template <int kAlgorithm, std::size_t kDigestSize>
struct GcryptDigest {
  static_assert(sizeof(gcry_md_hd_t) <= Digest::kContextSize);
  static_assert(alignof(gcry_md_hd_t) <= Digest::kContextAlignment);

  static gcry_md_hd_t& Handle(void* context) { return *static_cast<gcry_md_hd_t*>(context); }

  static void Start(void* context) {
    StartLibrary();
    gcry_md_hd_t& handle = *new (context) gcry_md_hd_t(nullptr);
    if (gcry_md_open(&handle, kAlgorithm, 0) != 0) Fail();
  }
  static void Feed(void* context, const void* data, std::size_t size) {
    gcry_md_write(Handle(context), data, size);
  }
  static void Finish(void* context, unsigned char* out) {
    const unsigned char* digest = gcry_md_read(Handle(context), kAlgorithm);
    if (digest == nullptr) Fail();
    std::memcpy(out, digest, kDigestSize);
  }
  static void CopyTo(const void* context, void* destination) {
    gcry_md_hd_t& copy = *new (destination) gcry_md_hd_t(nullptr);
    if (gcry_md_copy(&copy, *static_cast<const gcry_md_hd_t*>(context)) != 0) Fail();
  }
  static void Release(void* context) { gcry_md_close(Handle(context)); }

  static constexpr DigestBackend kBackend{kDigestSize, Start, Feed, Finish, CopyTo, Release};
};

constexpr std::array kServed{
    ServedAlgorithm{Algorithm::kSha3_224, GcryptDigest<GCRY_MD_SHA3_224, 28>::kBackend},
    ServedAlgorithm{Algorithm::kSha3_256, GcryptDigest<GCRY_MD_SHA3_256, 32>::kBackend},
    ServedAlgorithm{Algorithm::kSha3_384, GcryptDigest<GCRY_MD_SHA3_384, 48>::kBackend},
    ServedAlgorithm{Algorithm::kSha3_512, GcryptDigest<GCRY_MD_SHA3_512, 64>::kBackend},
};
static_assert(MatchesToolTable(kServed));

}  // namespace

const DigestBackend* Sha3Backend(Algorithm algorithm) {
  return FindBackend(kServed, algorithm);
}

}  // namespace polysum
