#include "base/messages.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "base/io.h"
#include "base/quote.h"
#include "base/startup.h"

namespace polysum {
namespace {

// Lines up to kStackLineSize are joined on the stack: a heap block per line would cost
// more than an empty file's digest, and a message must not need memory, since memory may
// be what ran out. Longer lines (long paths) take one.

// One line, joined from its pieces for a single write.
class Line final : public TextSink {
 public:
  void Append(std::string_view piece) override {
    if (!on_heap_ && piece.size() <= stack_.size() - size_) {
      // string_view's copy is memcpy, which the start has bound already; std::copy is
      // memmove, one more function for the loader to bind.
      piece.copy(stack_.data() + size_, piece.size());
      size_ += piece.size();
      return;
    }
    if (!on_heap_) {
      heap_.reserve(size_ + piece.size());
      heap_.assign(stack_.data(), size_);
      on_heap_ = true;
    }
    heap_.append(piece);
  }

  [[nodiscard]] std::string_view Text() const {
    return on_heap_ ? std::string_view(heap_) : std::string_view(stack_.data(), size_);
  }

 private:
  std::array<char, kStackLineSize> stack_;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t size_ = 0;
  std::string heap_;
  bool on_heap_ = false;
};

// Hands each piece to the write helper at once: a line too long to join without memory
// goes out in pieces rather than not at all.
class DirectSink final : public TextSink {
 public:
  explicit DirectSink(int fd) : fd_(fd) {}
  void Append(std::string_view piece) override { WriteAll(fd_, piece); }

 private:
  int fd_;
};

// Composes "NAME: " and then the rest: the name and each subject as a message shows them,
// quoted when they hold what a terminal would act on or not show.
void ComposeMessage(TextSink& out, std::initializer_list<std::string_view> subjects,
                    std::string_view reason) {
  AppendShown(Startup().program_name, out);
  out.Append(": ");
  for (const std::string_view subject : subjects) {
    AppendShown(subject, out);
    out.Append(": ");
  }
  out.Append(reason);
  out.Append("\n");
}

// A line that fits is copied straight into room on the stack, with no check per piece:
// this is every digest line, once per file.
int WriteJoined(int fd, std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size <= kStackLineSize) {
    std::array<char, kStackLineSize> joined;
    char* end = joined.data();
    for (const std::string_view piece : pieces) end += piece.copy(end, piece.size());
    return WriteAll(fd, std::string_view(joined.data(), size));
  }
  Line line;
  for (const std::string_view piece : pieces) line.Append(piece);
  return WriteAll(fd, line.Text());
}

}  // namespace

void ReportError(std::string_view subject, int error) {
  Line line;
  ComposeMessage(line, {subject}, std::strerror(error));
  WriteAll(STDERR_FILENO, line.Text());
}

void ReportFailure(std::string_view text) noexcept {
  try {
    Line line;
    ComposeMessage(line, {}, text);
    WriteAll(STDERR_FILENO, line.Text());
  } catch (...) {
    DirectSink direct(STDERR_FILENO);
    ComposeMessage(direct, {}, text);
  }
}

Outcome WriteOutput(std::initializer_list<std::string_view> pieces) {
  const int error = WriteJoined(STDOUT_FILENO, pieces);
  if (error == 0) return Outcome::kSuccess;
  ReportError("write error", error);
  return Outcome::kOutputFailed;
}

}  // namespace polysum
