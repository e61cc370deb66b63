/*
 * Checks KeccakInterleaved32 against two independent answers. The first test absorbs the same
 * pattern bytes into it and into a plain 64-bit permutation defined here, then compares the
 * leading bytes of both states, with no padding involved. The second wraps it in SHA-3 padding and
 * compares digests with libcrypto's. Each State is cleared before it absorbs and read only after
 * its last block, and inputs are derived from their sizes, so a failure repeats exactly.
 */
#include "digest/keccak_interleaved32.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace polysum {
namespace {

// Keccak-f[1600] on 64-bit lanes, written as FIPS 202 states it, its constants computed by
// the standard's own algorithms rather than copied from tables.
class PlainKeccak {
 public:
  using Lanes = std::array<std::uint64_t, 25>;  // lane x + 5y

  PlainKeccak() {
    int x = 1;
    int y = 0;
    // The walk visits every lane but (0, 0), which keeps offset 0 from its initializer. At t = 0
    // lane 1 gets 1 * 2 / 2 = 1; the next stop is (0, 2), lane 10, which gets 3.
    for (int t = 0; t < 24; ++t) {
      offsets_[x + (5 * y)] = ((t + 1) * (t + 2) / 2) % 64;
      const int next_y = ((2 * x) + (3 * y)) % 5;
      x = y;
      y = next_y;
    }
    for (int round = 0; round < 24; ++round) {
      for (int j = 0; j <= 6; ++j) {
        // Only bits 0, 1, 3, 7, 15, 31 and 63 can be set. Round 0 sets bit 0 alone, so its
        // constant is 1.
        if (RoundConstantBit(j + (7 * round))) round_constants_[round] |= 1ULL << ((1 << j) - 1);
      }
    }
  }

  void Permute(Lanes& a) const {
    for (const std::uint64_t round_constant : round_constants_) {
      // All five column parities must be complete before any lane changes, since each lane mixes
      // in those of both neighbouring columns.
      std::array<std::uint64_t, 5> parity{};
      for (int i = 0; i < 25; ++i) parity[i % 5] ^= a[i];
      for (int i = 0; i < 25; ++i) {
        a[i] ^= parity[(i + 4) % 5] ^ Rotate(parity[(i + 1) % 5], 1);
      }
      Lanes b{};
      for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
          b[x + (5 * y)] =
              Rotate(a[((x + (3 * y)) % 5) + (5 * x)], offsets_[((x + (3 * y)) % 5) + (5 * x)]);
        }
      }
      for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
          // Reading b alone keeps lanes already written to a from feeding the rest of their row.
          a[x + (5 * y)] =
              b[x + (5 * y)] ^ (~b[((x + 1) % 5) + (5 * y)] & b[((x + 2) % 5) + (5 * y)]);
        }
      }
      a[0] ^= round_constant;
    }
  }

 private:
  static std::uint64_t Rotate(std::uint64_t lane, int offset) {
    // Lane 0 has offset 0, and a shift by 64 would be undefined.
    return offset == 0 ? lane : (lane << offset) | (lane >> (64 - offset));
  }

  // rc(t), the output of an LFSR over the bits R[0..7].
  static bool RoundConstantBit(int t) {
    unsigned r = 1;
    // Bit i of r holds R[i]. A set top bit drops out and is XORed back into bits 0, 4, 5 and 6,
    // hence 0x71: r is 0x80 at t = 7 and 0x71 at t = 8.
    for (int i = 0; i < t % 255; ++i) r = (r & 0x80) != 0 ? ((r << 1) ^ 0x71) & 0xFF : r << 1;
    return (r & 1) != 0;
  }

  std::array<int, 25> offsets_{};
  std::array<std::uint64_t, 24> round_constants_{};
};

std::vector<unsigned char> PatternBytes(std::size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  std::uint32_t state = seed;
  for (unsigned char& byte : bytes) {
    state = (state * 1103515245U) + 12345U;
    byte = static_cast<unsigned char>(state >> 24);
  }
  return bytes;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The blocks XORed into the state lane by lane, little-endian, with a permutation after each;
// the output is the rate's first bytes of the state.
TEST(KeccakInterleaved32, AbsorbsAndExtractsAsThePlainPermutation) {
  const PlainKeccak plain;
  for (const std::size_t rate : {72, 104, 136, 144}) {
    for (std::size_t blocks = 0; blocks <= 3; ++blocks) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", " + std::to_string(blocks) + " blocks");
      const std::vector<unsigned char> data = PatternBytes(blocks * rate, rate + blocks);

      PlainKeccak::Lanes lanes{};
      for (std::size_t block = 0; block < blocks; ++block) {
        for (std::size_t i = 0; i < rate; ++i) {
          // Byte 10 lands in bits 16 to 23 of lane 1. The byte is widened first because an int
          // cannot be shifted by 56.
          lanes[i / 8] ^= std::uint64_t{data[(block * rate) + i]} << (8 * (i % 8));
        }
        plain.Permute(lanes);
      }
      std::vector<unsigned char> expected(rate);
      for (std::size_t i = 0; i < rate; ++i) {
        expected[i] = static_cast<unsigned char>(lanes[i / 8] >> (8 * (i % 8)));
      }

      KeccakInterleaved32::State together{};
      KeccakInterleaved32::Clear(together);
      // One call over all blocks and one call per block must agree; with zero blocks the cleared
      // state must read as zeros.
      KeccakInterleaved32::AbsorbBlocks(together, data.data(), blocks, rate);
      KeccakInterleaved32::State one_by_one{};
      KeccakInterleaved32::Clear(one_by_one);
      for (std::size_t block = 0; block < blocks; ++block) {
        KeccakInterleaved32::AbsorbBlocks(one_by_one, data.data() + (block * rate), 1, rate);
      }
      std::vector<unsigned char> out(rate);
      KeccakInterleaved32::Extract(together, out.data(), rate);
      EXPECT_EQ(Hex(out.data(), rate), Hex(expected.data(), rate));
      KeccakInterleaved32::Extract(one_by_one, out.data(), rate);
      EXPECT_EQ(Hex(out.data(), rate), Hex(expected.data(), rate));
    }
  }
}

// Sizes are in bytes. The digest must not exceed the rate, because Sha3 extracts once and never
// permutes again for more output.
struct Sha3Function {
  const char* name;
  std::size_t rate;
  std::size_t digest_size;
  const EVP_MD* (*reference)();
};

// SHA-3 from the permutation: the message, the domain bits 0x06, zeros to a whole block and
// 0x80 in the block's last byte (pad10*1), absorbed at once; the digest is the first bytes.
std::string Sha3(const Sha3Function& function, const std::vector<unsigned char>& message) {
  std::vector<unsigned char> padded = message;
  padded.push_back(0x06);
  padded.resize((padded.size() + function.rate - 1) / function.rate * function.rate);
  // OR, not assignment, since the domain byte may also be the last: at rate 136 a 135-byte message
  // ends in 0x86, while a 136-byte one grows to 272 bytes, with 0x06 at index 136 and 0x80 at
  // index 271.
  padded.back() |= 0x80;
  KeccakInterleaved32::State state{};
  KeccakInterleaved32::Clear(state);
  KeccakInterleaved32::AbsorbBlocks(state, padded.data(), padded.size() / function.rate,
                                    function.rate);
  std::vector<unsigned char> digest(function.digest_size);
  KeccakInterleaved32::Extract(state, digest.data(), digest.size());
  return Hex(digest.data(), digest.size());
}

std::string Reference(const Sha3Function& function, const std::vector<unsigned char>& message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  if (EVP_Digest(message.data(), message.size(), digest.data(), &size, function.reference(),
                 nullptr) != 1) {
    ADD_FAILURE() << "libcrypto's " << function.name << " failed";
  }
  return Hex(digest.data(), size);
}

TEST(KeccakInterleaved32, Sha3MatchesLibcryptoAtEveryLengthToThreeBlocksAndBeyond) {
  const std::array<Sha3Function, 4> functions{{
      {"SHA3-224", 144, 28, EVP_sha3_224},
      {"SHA3-256", 136, 32, EVP_sha3_256},
      {"SHA3-384", 104, 48, EVP_sha3_384},
      {"SHA3-512", 72, 64, EVP_sha3_512},
  }};
  std::vector<std::size_t> lengths;
  // 433 bytes is one past three blocks at rate 144 and one past six at rate 72.
  for (std::size_t length = 0; length <= (3 * 144) + 1; ++length) lengths.push_back(length);
  lengths.insert(lengths.end(), {1000, 8192, 65537});
  for (const Sha3Function& function : functions) {
    for (const std::size_t length : lengths) {
      const std::vector<unsigned char> message = PatternBytes(length, length);
      ASSERT_EQ(Sha3(function, message), Reference(function, message))
          << function.name << " of " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace polysum
