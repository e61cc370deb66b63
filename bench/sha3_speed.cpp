// SHA-3 speed through the program's own digest class against libcrypto's EVP SHA-3, fed
// 8192 bytes per update as files are read. It needs neither Google Benchmark nor anything
// but the core library and libcrypto, so that builds for other targets (i386) have it too.
//
// Usage: polysum_sha3_speed [ROUNDS [MIB]]. Each round times every SHA-3 tool and its peer
// in turn on the same MIB of data in memory; the figures are medians over the rounds, the
// ratio the median of the per-round ratios (polysum's time over the peer's).
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "bench/speed_timing.h"
#include "digest/digest.h"

namespace {

using polysum::kReadSize;
using polysum::bench::Median;
using polysum::bench::Seconds;
using polysum::bench::TimeEvp;

struct Sha3Tool {
  std::string_view tool_name;
  const EVP_MD* (*peer)();
};

constexpr std::array<Sha3Tool, 4> kTools{{
    {"sha3sum224", EVP_sha3_224},
    {"sha3sum256", EVP_sha3_256},
    {"sha3sum384", EVP_sha3_384},
    {"sha3sum512", EVP_sha3_512},
}};

// The time of one digest of `data` and its hexadecimal value.
std::pair<double, std::string> TimePolysum(std::string_view tool_name, std::string_view data) {
  const auto start = std::chrono::steady_clock::now();
  polysum::Digest digest(tool_name);
  for (std::size_t offset = 0; offset < data.size(); offset += kReadSize) {
    digest.Update(data.substr(offset, kReadSize));
  }
  std::string hex(digest.FinishHex().Text());
  return {Seconds(start), std::move(hex)};
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 7;
  const long mib = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 16;
  if (argc > 3 || rounds < 1 || mib < 1 || mib > 1024) {
    std::cerr << "usage: polysum_sha3_speed [ROUNDS [MIB]]\n";
    return 2;
  }
  const std::string data = polysum::bench::PseudoRandomData(mib);
  std::printf("%-11s %12s %12s %14s\n", "tool", "polysum", "libcrypto", "time ratio");
  int status = 0;
  for (const Sha3Tool& tool : kTools) {
    const EVP_MD* md = tool.peer();
    if (TimePolysum(tool.tool_name, data).second != TimeEvp(md, data).second) {
      std::cerr << tool.tool_name << ": the digests differ\n";
      status = 1;
      continue;
    }
    std::vector<double> ours;
    std::vector<double> peers;
    std::vector<double> ratios;
    for (long round = 0; round < rounds; ++round) {
      // Alternate which goes first, so that neither always runs on a warmer machine.
      const bool peer_first = round % 2 == 1;
      const double peer_before = peer_first ? TimeEvp(md, data).first : 0;
      const double our_time = TimePolysum(tool.tool_name, data).first;
      const double peer_time = peer_first ? peer_before : TimeEvp(md, data).first;
      ours.push_back(our_time);
      peers.push_back(peer_time);
      ratios.push_back(our_time / peer_time);
    }
    const double megabytes = static_cast<double>(data.size()) / 1e6;
    std::printf("%-11s %7.1f MB/s %7.1f MB/s %14.3f\n", std::string(tool.tool_name).c_str(),
                megabytes / Median(ours), megabytes / Median(peers), Median(ratios));
  }
  return status;
}
