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

const DigestBackend& BackendFor(Algorithm algorithm) {
  if (const DigestBackend* backend = OpenSslBackend(algorithm)) return *backend;
  if (const DigestBackend* backend = Sha3Backend(algorithm)) return *backend;
  throw std::logic_error("no library serves the tool");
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

Digest::Digest(const Tool& tool) : Digest(nullptr) {
  const DigestBackend& backend = BackendFor(tool.algorithm);
  backend.start(context_.data());
  backend_ = &backend;
}

// The states are plain bytes (a library's struct, or a handle), so they move by copy.
Digest::Digest(Digest&& other) noexcept : backend_(std::exchange(other.backend_, nullptr)) {
  std::memcpy(context_.data(), other.context_.data(), context_.size());
}

Digest& Digest::operator=(Digest&& other) noexcept {
  if (this != &other) {
    Release();
    backend_ = std::exchange(other.backend_, nullptr);
    std::memcpy(context_.data(), other.context_.data(), context_.size());
  }
  return *this;
}

Digest::~Digest() {
  Release();
}

void Digest::Release() noexcept {
  if (backend_ != nullptr) backend_->release(context_.data());
}

Digest Digest::Copy() const {
  Digest copy(nullptr);
  backend_->copy_to(context_.data(), copy.context_.data());
  copy.backend_ = backend_;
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
