// Speed of the streaming trimmer, which sees every byte of standard input before the
// digest does, on text shaped like the inputs it meets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/trim.h"

namespace {

// Same chunk size as the standard-input reader.
constexpr std::size_t kChunkSize = std::size_t{128} * 1024;
constexpr std::size_t kInputSize = 8 * kChunkSize;

// Counts what it is given, so the trimmer's output is consumed but costs next to nothing.
class CountingSink final : public polysum::TrimSink {
 public:
  void Content(std::string_view bytes) override { kept_ += bytes.size(); }
  void Pending(std::string_view bytes) override { pending_ += bytes.size(); }
  void Confirm() override {
    kept_ += pending_;
    pending_ = 0;
  }
  [[nodiscard]] std::size_t kept() const { return kept_; }

 private:
  std::size_t kept_ = 0;
  std::size_t pending_ = 0;
};

std::string Repeat(std::string_view unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) {
    text.append(unit);
  }
  text.resize(size);
  return text;
}

struct TrimInput {
  const char* name;
  std::string text;
};

std::vector<TrimInput> MakeInputs() {
  const std::string long_gap = Repeat(" \t\n", std::size_t{64} * 1024);
  return {
      {"AsciiProse", Repeat("The quick brown fox jumps over the lazy dog.\n", kInputSize)},
      {"Utf8Prose",
       Repeat("Zwölf Boxkämpfer jagen Viktor quer über den Sylter Deich. ", kInputSize)},
      {"BinaryNoWhiteSpace", Repeat("\x01\x02\xff\xfe\x80", kInputSize)},
      {"LongWhiteSpaceRuns", Repeat("word" + long_gap, kInputSize)},
      {"UnicodeWhiteSpaceRuns",
       Repeat("word" + Repeat("\u3000\u00a0\u2003", std::size_t{48} * 1024), kInputSize)},
      {"AllWhiteSpace", Repeat(" ", kInputSize)},
  };
}

void TrimStream(benchmark::State& state, const std::string& text) {
  for ([[maybe_unused]] auto _ : state) {
    CountingSink sink;
    polysum::StreamTrimmer trimmer(sink);
    for (std::size_t pos = 0; pos < text.size(); pos += kChunkSize) {
      trimmer.Feed(std::string_view(text).substr(pos, kChunkSize));
    }
    trimmer.Finish();
    benchmark::DoNotOptimize(sink.kept());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const bool kRegistered = [] {
  static const std::vector<TrimInput> inputs = MakeInputs();
  for (const TrimInput& input : inputs) {
    benchmark::RegisterBenchmark((std::string("StreamTrimmer/") + input.name).c_str(), TrimStream,
                                 input.text);
  }
  return true;
}();

}  // namespace
