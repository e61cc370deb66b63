// The input is a count, that many read sizes and then a stream. Trimming the stream as it
// comes in reads of those sizes, taken in turn (a size of 0 is an empty read), must keep
// exactly what trimming it whole keeps, whatever the split.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/trim.h"
#include "tests/support/collecting_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(size - 1, 1 + data[0] % 8);
  const std::uint8_t* sizes = data + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
  const std::string_view expected = polysum::TrimWhiteSpace(stream);
  // Reads that all deliver nothing would never end the stream.
  const bool progress = std::any_of(sizes, sizes + count, [](std::uint8_t s) { return s > 0; });

  polysum::test::CollectingSink sink;
  polysum::StreamTrimmer trimmer(sink);
  for (std::size_t read = 0; !stream.empty(); ++read) {
    const std::size_t length =
        progress ? std::min<std::size_t>(stream.size(), sizes[read % count]) : stream.size();
    trimmer.Feed(stream.substr(0, length));
    stream.remove_prefix(length);
  }
  trimmer.Finish();
  if (sink.kept() != expected) std::abort();
  return 0;
}
