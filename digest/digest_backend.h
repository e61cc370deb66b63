#pragma once

// The digests behind `Digest`: libcrypto's, and the program's own Keccak. Each backend
// keeps its whole state in the digest object's own storage, so a digest costs no heap
// allocation where the library allows it. Only digest/ includes this header.

#include <array>
#include <cstddef>

#include "digest/digest.h"

namespace polysum {

/// The operations of one algorithm in one library. `context` is the digest object's
/// storage: `start` and `copy_to` construct a state in it, and `release` frees what they
/// acquired; any other use needs a constructed state. The bytes of a state may be moved
/// to other storage with memcpy. A library failure throws `std::runtime_error`.
struct DigestBackend {
  std::size_t digest_size;
  void (*start)(void* context);
  void (*update)(void* context, const void* data, std::size_t size);
  /// Writes `digest_size` bytes to `out`; the state is finished.
  void (*finish)(void* context, unsigned char* out);
  void (*copy_to)(const void* context, void* destination);
  void (*release)(void* context);
};

/// An algorithm a library serves, with its operations.
struct ServedAlgorithm {
  Algorithm algorithm;
  DigestBackend backend;
};

/// Whether every algorithm in `served` gives the digest size the tool table promises.
template <std::size_t N>
constexpr bool MatchesToolTable(const std::array<ServedAlgorithm, N>& served) {
  for (const ServedAlgorithm& entry : served) {
    for (const Tool& tool : HashNames) {
      if (tool.algorithm == entry.algorithm && tool.digest_size != entry.backend.digest_size) {
        return false;
      }
    }
  }
  return true;
}

/// The operations for `algorithm` in `served`, or nullptr.
template <std::size_t N>
constexpr const DigestBackend* FindBackend(const std::array<ServedAlgorithm, N>& served,
                                           Algorithm algorithm) {
  for (const ServedAlgorithm& entry : served) {
    if (entry.algorithm == algorithm) return &entry.backend;
  }
  return nullptr;
}

/// The backend from libcrypto for `algorithm`, or nullptr when it is a SHA-3 algorithm.
const DigestBackend* OpenSslBackend(Algorithm algorithm);

/// The backend of the program's own Keccak for `algorithm`, or nullptr when it is no
/// SHA-3 algorithm.
const DigestBackend* Sha3Backend(Algorithm algorithm);

}  // namespace polysum
