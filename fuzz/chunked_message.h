#pragma once

// The input of the digest fuzz targets: a count, that many update sizes and then a
// message, which is fed to a digest in updates of those sizes taken in turn (a size of 0
// is an empty update).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace polysum::fuzz {

struct ChunkedMessage {
  std::string_view message;
  const std::uint8_t* sizes;
  std::size_t count;

  /// The message and update sizes of a fuzz input; nothing for an empty one.
  static std::optional<ChunkedMessage> Read(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(size - 1, 1 + data[0] % 8);
    return ChunkedMessage{
        std::string_view(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count),
        data + 1, count};
  }

  /// Calls `feed` with the pieces of the message that the update sizes cut, in order.
  template <class Feed>
  void Split(Feed feed) const {
    // Sizes that are all 0 would never reach the end.
    const bool progress = std::any_of(sizes, sizes + count, [](std::uint8_t s) { return s > 0; });
    std::string_view rest = message;
    for (std::size_t update = 0; !rest.empty(); ++update) {
      const std::size_t length =
          progress ? std::min<std::size_t>(rest.size(), sizes[update % count]) : rest.size();
      feed(rest.substr(0, length));
      rest.remove_prefix(length);
    }
  }
};

}  // namespace polysum::fuzz
