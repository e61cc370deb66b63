#include "app/stdin_digest.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "app/trim.h"
#include "base/io.h"
#include "base/messages.h"
#include "digest/digest.h"

namespace polysum {
namespace {

// Feeds the trimmed stream into a digest. White space that may yet turn out to be
// trailing is held back; past a limit it goes into a copy of the digest instead, so a
// long run of white space costs no memory and is dropped by discarding the copy.
class TrimmedDigest final : public TrimSink {
 public:
  explicit TrimmedDigest(Digest digest) : committed_(std::move(digest)) {}

  void Content(std::string_view bytes) override { committed_.Update(bytes); }

  void Pending(std::string_view bytes) override {
    pending_.append(bytes);
    if (pending_.size() < kPendingLimit) return;
    if (!speculative_) speculative_ = committed_.Copy();
    speculative_->Update(pending_);
    pending_.clear();
  }

  void Confirm() override {
    if (speculative_) {
      committed_ = std::move(*speculative_);
      speculative_.reset();
    }
    committed_.Update(pending_);
    pending_.clear();
  }

  HexDigest FinishHex() { return committed_.FinishHex(); }

 private:
  static constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;
  Digest committed_;
  std::optional<Digest> speculative_;
  std::string pending_;
};

}  // namespace

Outcome DigestStandardInput(Digest digest) {
  TrimmedDigest trimmed(std::move(digest));
  StreamTrimmer trimmer(trimmed);
  // On the stack: a heap block this size would be mapped and unmapped at every start.
  constexpr std::size_t kBufferSize = std::size_t{128} * 1024;
  std::array<char, kBufferSize> buffer;
  for (;;) {
    const std::ptrdiff_t got = ReadSome(STDIN_FILENO, buffer);
    if (got == 0) break;
    if (got < 0) {
      ReportError("standard input", errno);
      return Outcome::kInputFailed;
    }
    trimmer.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  trimmer.Finish();
  return WriteOutput({trimmed.FinishHex().Text(), "\n"});
}

}  // namespace polysum
