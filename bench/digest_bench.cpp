// Digest speed per tool through the program's own digest class, fed the way files are
// read: one read's bytes per update.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/io.h"
#include "digest/digest.h"

namespace {

using polysum::kReadSize;

// Steady-state throughput: one long message, one update per iteration.
void DigestUpdates(benchmark::State& state, std::string_view tool_name) {
  const std::string block(kReadSize, 'x');
  polysum::Digest digest(tool_name);
  for ([[maybe_unused]] auto _ : state) {
    digest.Update(block);
  }
  benchmark::DoNotOptimize(digest.FinishHex());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kReadSize));
}

// The fixed cost paid once per file: a fresh digest, a 1 KiB message, the hex result.
void DigestSmallMessage(benchmark::State& state, std::string_view tool_name) {
  const std::string message(1024, 'x');
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(polysum::StrHash(tool_name, message));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

const bool kRegistered = [] {
  for (const polysum::Tool& algorithm : polysum::HashNames) {
    const std::string name(algorithm.tool_name);
    benchmark::RegisterBenchmark(("Digest8KiBUpdates/" + name).c_str(), DigestUpdates,
                                 algorithm.tool_name);
    benchmark::RegisterBenchmark(("Digest1KiBMessage/" + name).c_str(), DigestSmallMessage,
                                 algorithm.tool_name);
  }
  return true;
}();

}  // namespace
