// Every form of the MD5, SHA-1, SHA-256 and SHA-512 compression functions (SHA-384 is
// SHA-512's) that this CPU runs, by name, against libcrypto's EVP digest of the same
// algorithm, fed 8192 bytes per call as files are read. It needs no Google Benchmark, so
// that builds for other targets (i386) have it too.
//
// Usage: polysum_forms_speed [ROUNDS [MIB]]. Each round times every form and the peer on
// the same MIB of data in memory, in an order that turns from round to round; the figures
// are medians over the rounds, the ratio the median of the per-round ratios (the form's
// time over the peer's). Run with OPENSSL_ia32cap=~0x18000A0007800000:0 to hold libcrypto
// to its plain-integer code (bench/README.md says why that mask).
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "bench/speed_timing.h"
#include "digest/compression.h"
#include "digest/compression_forms.h"
#include "digest/cpu_features.h"

namespace {

using polysum::CompressionForm;
using polysum::kReadSize;
using polysum::bench::Median;
using polysum::bench::Seconds;
using polysum::bench::TimeEvp;

template <class Word>
struct Family {
  std::string_view name;
  std::span<const CompressionForm<Word>> forms;
  const EVP_MD* (*peer)();
};

// Room for the largest state, eight words; MD5 and SHA-1 leave the rest as it is.
template <class Word>
using State = std::array<Word, 8>;

constexpr std::size_t kWordsPerBlock = 16;

// The compression functions do not care where they start: any fixed state times them.
template <class Word>
State<Word> StartState() {
  State<Word> state{};
  for (std::size_t index = 0; index < state.size(); ++index) {
    state.at(index) = static_cast<Word>(0x9E3779B97F4A7C15ULL * (index + 1));
  }
  return state;
}

// The time of `form` over all of `data`, one read's blocks per call, and the state it
// leaves.
template <class Word>
std::pair<double, State<Word>> TimeForm(const CompressionForm<Word>& form, std::string_view data) {
  constexpr std::size_t kBlocksPerRead = kReadSize / (kWordsPerBlock * sizeof(Word));
  State<Word> state = StartState<Word>();
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t offset = 0; offset < data.size(); offset += kReadSize) {
    form.compress(state.data(), bytes + offset, kBlocksPerRead);
  }
  return {Seconds(start), state};
}

// Times each form of `family` that the CPU runs against the peer and prints a line for
// every form, in the list's order. False if a form left a state other than the portable
// form's, or libcrypto failed.
template <class Word>
bool CompareForms(const Family<Word>& family, std::string_view data, long rounds) {
  const std::uint32_t features = polysum::CpuFeatures();
  std::vector<const CompressionForm<Word>*> runnable;
  for (const CompressionForm<Word>& form : family.forms) {
    if ((form.needs & ~features) == 0) runnable.push_back(&form);
  }
  const State<Word> expected = TimeForm(family.forms.back(), data).second;
  bool agree = true;
  for (const CompressionForm<Word>* form : runnable) {
    if (TimeForm(*form, data).second != expected) {
      std::cerr << family.name << " " << form->name << ": not the portable form's state\n";
      agree = false;
    }
  }
  const EVP_MD* md = family.peer();
  // The first digest also starts libcrypto: it stays out of the rounds.
  if (TimeEvp(md, data).second.empty()) {
    std::cerr << family.name << ": libcrypto failed\n";
    agree = false;
  }
  // One column per runnable form, then the peer's.
  const std::size_t columns = runnable.size() + 1;
  std::vector<std::vector<double>> times(columns);
  for (long round = 0; round < rounds; ++round) {
    for (std::size_t step = 0; step < columns; ++step) {
      const std::size_t column = (step + static_cast<std::size_t>(round)) % columns;
      times.at(column).push_back(column < runnable.size()
                                     ? TimeForm(*runnable.at(column), data).first
                                     : TimeEvp(md, data).first);
    }
  }
  const double megabytes = static_cast<double>(data.size()) / 1e6;
  const std::vector<double>& peer_times = times.back();
  std::size_t column = 0;
  for (const CompressionForm<Word>& form : family.forms) {
    const std::string label = std::string(family.name) + " " + std::string(form.name);
    if (column == runnable.size() || runnable.at(column) != &form) {
      std::printf("%-18s (this CPU lacks its instructions)\n", label.c_str());
      continue;
    }
    std::vector<double> ratios;
    for (std::size_t round = 0; round < peer_times.size(); ++round) {
      ratios.push_back(times.at(column).at(round) / peer_times.at(round));
    }
    std::printf("%-18s %7.1f MB/s %7.1f MB/s %11.3f\n", label.c_str(),
                megabytes / Median(times.at(column)), megabytes / Median(peer_times),
                Median(ratios));
    ++column;
  }
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 7;
  const long mib = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 16;
  if (argc > 3 || rounds < 1 || mib < 1 || mib > 1024) {
    std::cerr << "usage: polysum_forms_speed [ROUNDS [MIB]]\n";
    return 2;
  }
  const std::string data = polysum::bench::PseudoRandomData(mib);
  const char* mask = std::getenv("OPENSSL_ia32cap");
  std::printf("libcrypto's capabilities: %s\n", mask != nullptr ? mask : "its own (unmasked)");
  std::printf("%-18s %12s %12s %11s\n", "digest and form", "form", "libcrypto", "time ratio");
  // A braced list runs its parts in order: MD5 first, SHA-512 last.
  const std::array agree{
      CompareForms(Family<std::uint32_t>{"md5", polysum::kMd5Forms, EVP_md5}, data, rounds),
      CompareForms(Family<std::uint32_t>{"sha1", polysum::kSha1Forms, EVP_sha1}, data, rounds),
      CompareForms(Family<std::uint32_t>{"sha256", polysum::kSha256Forms, EVP_sha256}, data,
                   rounds),
      CompareForms(Family<std::uint64_t>{"sha512", polysum::kSha512Forms, EVP_sha512}, data,
                   rounds),
  };
  return std::all_of(agree.begin(), agree.end(), [](bool same) { return same; }) ? 0 : 1;
}
