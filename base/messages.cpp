#include "base/messages.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/io.h"
#include "base/startup.h"

namespace polysum {
namespace {

// Whether a write to standard output has failed already.
bool& OutputFailed() {
  static bool failed = false;
  return failed;
}

// Lines up to this size are joined on the stack: a heap block per line would cost more
// than an empty file's digest. Longer lines (long paths) take one.
constexpr std::size_t kStackLineSize = 8192;

int WriteJoined(int fd, std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size > kStackLineSize) {
    std::string joined;
    joined.reserve(size);
    for (const std::string_view piece : pieces) joined.append(piece);
    return WriteAll(fd, joined);
  }
  std::array<char, kStackLineSize> line;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  char* end = line.data();
  for (const std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  return WriteAll(fd, std::string_view(line.data(), size));
}

}  // namespace

void ReportError(std::string_view subject, int error) {
  if (OutputFailed()) return;
  WriteJoined(STDERR_FILENO,
              {Startup().program_name, ": ", subject, ": ", std::strerror(error), "\n"});
}

void ReportFailure(std::string_view text) noexcept {
  const std::string_view name = Startup().program_name;
  try {
    WriteJoined(STDERR_FILENO, {name, ": ", text, "\n"});
  } catch (...) {
    for (const std::string_view piece :
         {name, std::string_view(": "), text, std::string_view("\n")}) {
      WriteAll(STDERR_FILENO, piece);
    }
  }
}

Outcome WriteOutput(std::initializer_list<std::string_view> pieces) {
  if (OutputFailed()) return Outcome::kOutputFailed;
  const int error = WriteJoined(STDOUT_FILENO, pieces);
  if (error == 0) return Outcome::kSuccess;
  ReportError("write error", error);
  OutputFailed() = true;
  return Outcome::kOutputFailed;
}

}  // namespace polysum
