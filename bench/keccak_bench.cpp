// Each form of the Keccak permutation through the sponge, in process, at the rates of
// SHA3-256 and SHA3-512, fed one read's bytes per update: the forms side by side on one
// target, whichever the program uses there.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io.h"
#include "digest/keccak_interleaved32.h"
#include "digest/keccak_lanes64.h"
#include "digest/keccak_sponge.h"

namespace {

using polysum::kReadSize;

template <class Form>
void SpongeUpdates(benchmark::State& state, std::size_t rate) {
  const std::vector<unsigned char> block(kReadSize, 'x');
  polysum::KeccakSponge<Form> sponge(rate);
  for ([[maybe_unused]] auto _ : state) {
    sponge.Update(block.data(), block.size());
  }
  std::array<unsigned char, 64> digest{};
  sponge.Finish(digest.data(), digest.size());
  benchmark::DoNotOptimize(digest);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kReadSize));
}

template <class Form>
void RegisterForm(const std::string& name) {
  for (const std::size_t rate : {136, 72}) {
    benchmark::RegisterBenchmark(
        ("KeccakSponge8KiBUpdates/" + name + "/rate" + std::to_string(rate)).c_str(),
        SpongeUpdates<Form>, rate);
  }
}

const bool kRegistered = [] {
  RegisterForm<polysum::KeccakLanes64>("lanes64");
  RegisterForm<polysum::KeccakInterleaved32>("interleaved32");
  return true;
}();

}  // namespace
