#include "digest/digest.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "digest/digest_backend.h"

namespace polysum {
namespace {

// Every backend writes exactly its tool's table size, which each backend checks where
// it is defined; this bounds them all.
// std::all_of rather than its ranges form, which libc++ 14 lacks.
static_assert(std::all_of(std::begin(HashNames), std::end(HashNames),
                          [](const Tool& tool) { return tool.digest_size <= kMaxDigestSize; }));

struct Served {
  Algorithm algorithm;
  const DigestBackend* backend;
};

// The one backend of each algorithm, in the order of the enumerators.
constexpr auto kRegistry = std::to_array<Served>({
    {Algorithm::kMd5, &kMd5Backend},
    {Algorithm::kSha1, &kSha1Backend},
    {Algorithm::kSha256, &kSha256Backend},
    {Algorithm::kSha384, &kSha384Backend},
    {Algorithm::kSha512, &kSha512Backend},
    {Algorithm::kSha3_224, &kSha3_224Backend},
    {Algorithm::kSha3_256, &kSha3_256Backend},
    {Algorithm::kSha3_384, &kSha3_384Backend},
    {Algorithm::kSha3_512, &kSha3_512Backend},
});

// The build makes one enumerator per row of the tool table, in its order: a row without
// a backend, or a backend out of place, does not compile.
constexpr bool ServesEachRowInOrder() {
  if (kRegistry.size() != HashNames.size()) return false;
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    if (kRegistry.at(i).algorithm != HashNames.at(i).algorithm) return false;
  }
  return true;
}
static_assert(ServesEachRowInOrder());

const DigestBackend& BackendFor(Algorithm algorithm) {
  return *kRegistry.at(static_cast<std::size_t>(algorithm)).backend;
}

const Tool& ToolNamed(std::string_view tool_name) {
  const int index = InArray(HashNames, tool_name);
  if (index < 0) throw std::invalid_argument("not a tool name");
  return HashNames[static_cast<std::size_t>(index)];
}

// The two lowercase hexadecimal digits of every byte value, high half first.
constexpr auto kHexPairs = [] {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t byte = 0; byte < pairs.size(); ++byte) {
    pairs.at(byte) = {kDigits[byte >> 4U], kDigits[byte & 0x0FU]};
  }
  return pairs;
}();

}  // namespace

int InArray(std::span<const Tool> table, std::string_view text) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].tool_name == text) return static_cast<int>(i);
  }
  return -1;
}

HexDigest::HexDigest(std::span<const unsigned char> bytes)
    : size_(std::min(bytes.size(), kMaxDigestSize) * 2) {
  char* out = chars_.data();
  for (const unsigned char byte : bytes.first(size_ / 2)) {
    std::memcpy(out, kHexPairs[byte].data(), 2);
    out += 2;
  }
}

Digest::Digest(std::string_view tool_name) : Digest(ToolNamed(tool_name)) {}

Digest::Digest(const Tool& tool) : Digest(&BackendFor(tool.algorithm)) {
  backend_->start(context_.data());
}

// Every state is trivially copyable, so it moves and copies as plain bytes.
Digest::Digest(Digest&& other) noexcept : backend_(std::exchange(other.backend_, nullptr)) {
  std::memcpy(context_.data(), other.context_.data(), context_.size());
}

Digest& Digest::operator=(Digest&& other) noexcept {
  if (this != &other) {
    backend_ = std::exchange(other.backend_, nullptr);
    std::memcpy(context_.data(), other.context_.data(), context_.size());
  }
  return *this;
}

Digest Digest::Copy() const {
  Digest copy(backend_);
  copy.context_ = context_;
  return copy;
}

void Digest::Update(std::string_view bytes) {
  if (!bytes.empty()) backend_->update(context_.data(), bytes.data(), bytes.size());
}

HexDigest Digest::FinishHex() {
  std::array<unsigned char, kMaxDigestSize> out{};
  backend_->finish(context_.data(), out.data());
  return HexDigest(std::span(out.data(), backend_->digest_size));
}

std::string StrHash(std::string_view tool_name, std::string_view bytes) {
  Digest digest(tool_name);
  digest.Update(bytes);
  return std::string(digest.FinishHex().Text());
}

}  // namespace polysum
