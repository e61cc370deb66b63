// SHA-256's compression function in portable C++ (FIPS 180-4, section 6.2).
#include <array>
#include <cstdint>

#include "digest/compression.h"
#include "digest/sha256_constants.h"
#include "digest/sha2_rounds.h"

namespace polysum {
namespace {

// FIPS 180-4, section 4.1.2.
constexpr sha2::Shifts kShifts{{2, 13, 22}, {6, 11, 25}, {7, 18, 3}, {17, 19, 10}};

using Sha256 = sha2::Family<std::uint32_t, kShifts>;

}  // namespace

void Sha256Blocks(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
  Sha256::Compress(state, blocks, count, kSha256RoundConstants);
}

}  // namespace polysum
