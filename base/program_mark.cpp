#include "base/program_mark.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "base/io.h"

#ifndef POLYSUM_VERSION
#error "The build defines POLYSUM_VERSION"
#endif

namespace polysum {
namespace {

// The random tail keeps the mark out of other files; the version keeps an older build,
// whose behaviour may differ, from passing for this one.
constexpr std::string_view kMark =
    "\x7fpolysum program mark " POLYSUM_VERSION " 2b06ca358cd966b6bf4ff6b6";

constexpr std::size_t kReadSize = 8192;
// What is kept of one read for the next: one byte short of a whole mark.
constexpr std::size_t kCarrySize = kMark.size() - 1;

}  // namespace

const std::string_view kProgramMark = kMark;

bool CarriesProgramMark(const char* path) {
  const UniqueFd file(open(path, O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return false;
  // The end of the last read followed by the next one: a mark that straddles two reads
  // is found all the same.
  std::array<char, kCarrySize + kReadSize>
      window;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t carried = 0;
  for (;;) {
    const std::ptrdiff_t got = ReadSome(file.Get(), std::span(window).subspan(carried, kReadSize));
    if (got <= 0) return false;
    const std::size_t size = carried + static_cast<std::size_t>(got);
    const std::string_view seen(window.data(), size);
    if (seen.find(kMark) != std::string_view::npos) return true;
    carried = std::min(size, kCarrySize);
    // The ranges overlap when the reads so far are shorter than a mark.
    std::memmove(window.data(), window.data() + (size - carried), carried);
  }
}

}  // namespace polysum
