#pragma once

// What the in-memory speed programs share: their data, their clock, libcrypto's EVP digest
// as the peer, and the median.

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io.h"
#include "digest/digest.h"

namespace polysum::bench {

/// `mib` MiB of bytes from a fixed linear congruential sequence.
inline std::string PseudoRandomData(long mib) {
  std::string data(static_cast<std::size_t>(mib) << 20U, '\0');
  std::uint32_t state = 1;
  for (char& byte : data) {
    state = (state * 1103515245U) + 12345U;
    byte = static_cast<char>(state >> 24U);
  }
  return data;
}

/// The seconds since `start`.
inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The time of libcrypto's digest `md` of `data`, fed `kReadSize` bytes per update, and its
/// hexadecimal value (empty if libcrypto failed).
inline std::pair<double, std::string> TimeEvp(const EVP_MD* md, std::string_view data) {
  const auto start = std::chrono::steady_clock::now();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  bool done = context != nullptr && EVP_DigestInit_ex(context, md, nullptr) == 1;
  for (std::size_t offset = 0; done && offset < data.size(); offset += kReadSize) {
    done = EVP_DigestUpdate(context, data.data() + offset,
                            std::min(kReadSize, data.size() - offset)) == 1;
  }
  done = done && EVP_DigestFinal_ex(context, digest.data(), &size) == 1;
  EVP_MD_CTX_free(context);
  const double seconds = Seconds(start);
  std::string hex;
  if (done) hex = HexDigest({digest.data(), size}).Text();
  return {seconds, hex};
}

/// The median of `values`, which must not be empty.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace polysum::bench
