#pragma once

// The digests behind `Digest`, all the program's own. Each backend keeps its whole state
// in the digest object's own storage, as plain bytes. Only digest/ includes this header.

#include <cstddef>

#include "digest/digest.h"

namespace polysum {

/// The operations of one algorithm. `context` is the digest object's storage: `start`
/// constructs a state in it, which the others need. A state is trivially copyable: it may
/// be moved or copied to other storage with memcpy, and owns nothing to release.
struct DigestBackend {
  std::size_t digest_size;
  void (*start)(void* context);
  void (*update)(void* context, const void* data, std::size_t size);
  /// Writes `digest_size` bytes to `out`; the state is finished.
  void (*finish)(void* context, unsigned char* out);
};

/// The digest size that the tool table gives `algorithm`, or 0 when no row names it.
constexpr std::size_t DigestSizeOf(Algorithm algorithm) {
  for (const Tool& tool : HashNames) {
    if (tool.algorithm == algorithm) return tool.digest_size;
  }
  return 0;
}

/// The backends, defined beside their digests: the Merkle–Damgård ones in
/// digest/merkle_damgard_digests.cpp, SHA-3's in digest/keccak_digests.cpp.
extern const DigestBackend kMd5Backend;
extern const DigestBackend kSha1Backend;
extern const DigestBackend kSha256Backend;
extern const DigestBackend kSha384Backend;
extern const DigestBackend kSha512Backend;
extern const DigestBackend kSha3_224Backend;
extern const DigestBackend kSha3_256Backend;
extern const DigestBackend kSha3_384Backend;
extern const DigestBackend kSha3_512Backend;

}  // namespace polysum
