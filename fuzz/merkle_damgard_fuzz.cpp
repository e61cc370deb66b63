// The input is a count, that many update sizes and then a message. MD5, SHA-1, SHA-256,
// SHA-384 and SHA-512, fed the message in updates of those sizes taken in turn (a size of
// 0 is an empty update), must equal OpenSSL's digests of the whole message, through the
// program's digest and through the block buffer over every form of the compression
// function that this CPU runs.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "digest/block_buffer.h"
#include "digest/chaining_words.h"
#include "digest/compression_forms.h"
#include "digest/cpu_features.h"
#include "digest/digest.h"
#include "fuzz/chunked_message.h"

namespace {

using polysum::ByteOrder;
using polysum::fuzz::ChunkedMessage;
using Digest = std::array<unsigned char, 64>;

Digest Reference(const EVP_MD* algorithm, std::string_view message) {
  Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(message.data(), message.size(), digest.data(), &size, algorithm, nullptr) != 1) {
    std::abort();
  }
  return digest;
}

template <class Word, ByteOrder kOrder, std::size_t kForms, std::size_t kWords>
void Check(const ChunkedMessage& input, std::string_view tool_name, const EVP_MD* algorithm,
           std::size_t digest_size, const std::array<polysum::CompressionForm<Word>, kForms>& forms,
           const std::array<Word, kWords>& initial) {
  const Digest expected = Reference(algorithm, input.message);
  polysum::Digest digest(tool_name);
  input.Split([&](std::string_view piece) { digest.Update(piece); });
  if (digest.FinishHex().Text() !=
      polysum::HexDigest(std::span(expected.data(), digest_size)).Text()) {
    std::abort();
  }
  for (const polysum::CompressionForm<Word>& form : forms) {
    if ((form.needs & ~polysum::CpuFeatures()) != 0) continue;
    polysum::BlockBuffer<Word, kOrder> buffer(initial, form.compress);
    input.Split([&](std::string_view piece) {
      buffer.Update(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    });
    Digest out{};
    buffer.Finish(out.data(), digest_size);
    if (!std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(digest_size),
                    expected.begin())) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<ChunkedMessage> read = ChunkedMessage::Read(data, size);
  if (!read) return 0;
  const ChunkedMessage& input = *read;
  Check<std::uint32_t, ByteOrder::kLittle>(input, "md5sum", EVP_md5(), 16, polysum::kMd5Forms,
                                           polysum::kMd5Initial);
  Check<std::uint32_t, ByteOrder::kBig>(input, "sha1sum", EVP_sha1(), 20, polysum::kSha1Forms,
                                        polysum::kSha1Initial);
  Check<std::uint32_t, ByteOrder::kBig>(input, "sha256sum", EVP_sha256(), 32, polysum::kSha256Forms,
                                        polysum::kSha256Initial);
  Check<std::uint64_t, ByteOrder::kBig>(input, "sha384sum", EVP_sha384(), 48, polysum::kSha512Forms,
                                        polysum::kSha384Initial);
  Check<std::uint64_t, ByteOrder::kBig>(input, "sha512sum", EVP_sha512(), 64, polysum::kSha512Forms,
                                        polysum::kSha512Initial);
  return 0;
}
