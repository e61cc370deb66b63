// The first byte picks chunk sizes; the rest is a stream. Trimming the stream as it comes
// in chunks must keep exactly what trimming it whole keeps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/trim.h"
#include "tests/support/collecting_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned seed = data[0];
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view expected = polysum::TrimWhiteSpace(stream);

  polysum::test::CollectingSink sink;
  polysum::StreamTrimmer trimmer(sink);
  std::size_t step = 0;
  while (!stream.empty()) {
    const std::size_t length = std::min<std::size_t>(stream.size(), 1 + (seed + step++ * 7) % 5);
    trimmer.Feed(stream.substr(0, length));
    stream.remove_prefix(length);
  }
  trimmer.Finish();
  if (sink.kept() != expected) std::abort();
  return 0;
}
