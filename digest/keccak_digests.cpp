// The four SHA-3 hash functions, on this program's own Keccak, the same on every system.
#include <new>
#include <type_traits>

#include "digest/digest_backend.h"
#include "digest/keccak_interleaved32.h"
#include "digest/keccak_lanes64.h"
#include "digest/keccak_sponge.h"
#include "digest/word_size.h"

namespace polysum {
namespace {

using KeccakForm = std::conditional_t<kWordsAre64Bits, KeccakLanes64, KeccakInterleaved32>;
using Sponge = KeccakSponge<KeccakForm>;
static_assert(std::is_trivially_copyable_v<Sponge>);
static_assert(sizeof(Sponge) <= Digest::kContextSize);
static_assert(alignof(Sponge) <= Digest::kContextAlignment);

template <Algorithm kAlgorithm>
struct KeccakDigest {
  static constexpr std::size_t kDigestSize = DigestSizeOf(kAlgorithm);
  // SHA-3's capacity is twice its output; the rest of the 200-byte state is the rate.
  static constexpr std::size_t kRate = 200 - 2 * kDigestSize;
  static_assert(kDigestSize > 0 && kRate <= Sponge::kMaxRate);

  static Sponge& State(void* context) { return *static_cast<Sponge*>(context); }

  static void Start(void* context) { new (context) Sponge(kRate); }
  static void Feed(void* context, const void* data, std::size_t size) {
    State(context).Update(static_cast<const unsigned char*>(data), size);
  }
  static void Finish(void* context, unsigned char* out) { State(context).Finish(out, kDigestSize); }

  static constexpr DigestBackend kBackend{kDigestSize, Start, Feed, Finish};
};

}  // namespace

const DigestBackend kSha3_224Backend = KeccakDigest<Algorithm::kSha3_224>::kBackend;
const DigestBackend kSha3_256Backend = KeccakDigest<Algorithm::kSha3_256>::kBackend;
const DigestBackend kSha3_384Backend = KeccakDigest<Algorithm::kSha3_384>::kBackend;
const DigestBackend kSha3_512Backend = KeccakDigest<Algorithm::kSha3_512>::kBackend;

}  // namespace polysum
