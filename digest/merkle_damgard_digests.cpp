// MD5, SHA-1, SHA-256, SHA-384 and SHA-512: the block buffer over each one's compression
// function, in the form this run chose.
#include <new>
#include <type_traits>

#include "digest/block_buffer.h"
#include "digest/chaining_words.h"
#include "digest/compression_forms.h"
#include "digest/digest_backend.h"

namespace polysum {
namespace {

// Adapts a block buffer to the plain function pointers of a `DigestBackend`, keeping all running
// state in the caller's `context` memory. Start must come first, since Feed and Finish take that
// memory to hold a live `Buffer`. The word type follows from the element type of `kInitial`.
template <Algorithm kAlgorithm, ByteOrder kOrder, const auto& kForms, const auto& kInitial>
struct MerkleDamgardDigest {
  using Word = typename std::remove_cvref_t<decltype(kInitial)>::value_type;
  using Buffer = BlockBuffer<Word, kOrder>;
  // `kBackend` gives no copy or release function, so a context has to survive a bytewise copy and
  // need no destructor.
  static_assert(std::is_trivially_copyable_v<Buffer>);
  // Start builds the buffer in place, so it must fit the context's size and alignment.
  static_assert(sizeof(Buffer) <= Digest::kContextSize);
  static_assert(alignof(Buffer) <= Digest::kContextAlignment);

  static constexpr std::size_t kDigestSize = DigestSizeOf(kAlgorithm);
  // The digest may be shorter than the chaining state but never longer: SHA-384 takes 48 of 8 * 8
  // = 64 bytes.
  static_assert(kDigestSize > 0 && kDigestSize <= kInitial.size() * sizeof(Word));

  static Buffer& State(void* context) { return *static_cast<Buffer*>(context); }

  static void Start(void* context) { new (context) Buffer(kInitial, ChosenForm<kForms>()); }
  static void Feed(void* context, const void* data, std::size_t size) {
    State(context).Update(static_cast<const unsigned char*>(data), size);
  }
  // `out` must have room for `kDigestSize` bytes.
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
