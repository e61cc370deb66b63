#include "digest/hash_names.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <stdexcept>

namespace polysum {
namespace {

struct MdDeleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct ContextDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdPtr = std::unique_ptr<EVP_MD, MdDeleter>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// A library context of our own with only the built-in default provider in it. Nothing
// from the user's environment (a configuration file, a module directory) is consulted,
// so it cannot change what a digest means or load code into the process.
class CryptoLibrary {
 public:
  CryptoLibrary() {
    const uint64_t options = OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                             OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_ATEXIT;
    if (OPENSSL_init_crypto(options, nullptr) != 1) Fail();
    context_ = OSSL_LIB_CTX_new();
    if (context_ == nullptr) Fail();
    if (OSSL_PROVIDER_load(context_, "default") == nullptr) Fail();
  }

  [[nodiscard]] MdPtr Fetch(const char* name) const {
    return MdPtr(EVP_MD_fetch(context_, name, nullptr));
  }

 private:
  [[noreturn]] static void Fail() { throw std::runtime_error("cannot start the digest library"); }

  OSSL_LIB_CTX* context_ = nullptr;
};

// The name the crypto library fetches `algorithm` by.
const char* LibraryName(Algorithm algorithm) {
  static constexpr std::array<const char*, 9> kNames{"MD5",      "SHA1",     "SHA2-256",
                                                     "SHA2-384", "SHA2-512", "SHA3-224",
                                                     "SHA3-256", "SHA3-384", "SHA3-512"};
  return kNames.at(static_cast<std::size_t>(algorithm));
}

// Fetched once per algorithm, only when a run first needs it, and kept for the life of
// the process: tearing the library down at exit would cost more than digesting a small
// input.
const EVP_MD* FetchAlgorithm(std::string_view tool_name) {
  const int index = InArray(HashNames, tool_name);
  if (index < 0) throw std::invalid_argument("not a tool name");
  static const CryptoLibrary& library = *new CryptoLibrary();
  static std::array<EVP_MD*, HashNames.size()> fetched{};
  EVP_MD*& md = fetched[static_cast<std::size_t>(index)];
  if (md == nullptr)
    md = library.Fetch(LibraryName(HashNames[static_cast<std::size_t>(index)].algorithm)).release();
  if (md == nullptr) throw std::runtime_error("digest algorithm unavailable");
  return md;
}

ContextPtr NewContext() {
  ContextPtr ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

}  // namespace

int InArray(std::span<const HashAlgorithm> table, std::string_view text) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].tool_name == text) return static_cast<int>(i);
  }
  return -1;
}

std::string HexEncode(std::span<const unsigned char> bytes) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4U]);
    hex.push_back(kDigits[byte & 0x0FU]);
  }
  return hex;
}

struct Digest::State {
  ContextPtr ctx;
};

Digest::Digest(std::string_view tool_name) : state_(std::make_unique<State>()) {
  const EVP_MD* md = FetchAlgorithm(tool_name);
  state_->ctx = NewContext();
  if (EVP_DigestInit_ex2(state_->ctx.get(), md, nullptr) != 1) {
    throw std::runtime_error("cannot start digest");
  }
}

Digest::Digest(std::unique_ptr<State> state) : state_(std::move(state)) {}
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;
Digest::~Digest() = default;

Digest Digest::Copy() const {
  auto state = std::make_unique<State>();
  state->ctx = NewContext();
  if (EVP_MD_CTX_copy_ex(state->ctx.get(), state_->ctx.get()) != 1) {
    throw std::runtime_error("cannot copy digest");
  }
  return Digest(std::move(state));
}

void Digest::Update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("cannot update digest");
  }
}

std::string Digest::FinishHex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->ctx.get(), out.data(), &size) != 1) {
    throw std::runtime_error("cannot finish digest");
  }
  return HexEncode(std::span(out.data(), size));
}

std::string StrHash(std::string_view tool_name, std::string_view bytes) {
  Digest digest(tool_name);
  digest.Update(bytes);
  return digest.FinishHex();
}

}  // namespace polysum
