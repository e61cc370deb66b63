// SHA-512's compression function in portable C++ (FIPS 180-4, section 6.4), which SHA-384
// shares.
#include <array>
#include <cstdint>

#include "digest/compression.h"
#include "digest/sha2_rounds.h"
#include "digest/sha512_constants.h"

namespace polysum {
namespace {

// FIPS 180-4, section 4.1.3.
constexpr sha2::Shifts kShifts{{28, 34, 39}, {14, 18, 41}, {1, 8, 7}, {19, 61, 6}};

using Sha512 = sha2::Family<std::uint64_t, kShifts>;

}  // namespace

void Sha512Blocks(std::uint64_t* state, const unsigned char* blocks, std::size_t count) {
  Sha512::Compress(state, blocks, count, kSha512RoundConstants);
}

}  // namespace polysum
