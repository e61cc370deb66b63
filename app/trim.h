#pragma once

#include <string>
#include <string_view>

namespace polysum {

/// Whether `c` is white space: ASCII tab to carriage return, space, and the other
/// Unicode White_Space characters.
bool IsWhiteSpace(char32_t c);

/// `text` without the white space at both ends. Bytes that are not valid UTF-8 are
/// never white space and stop the trimming on their side.
std::string_view TrimWhiteSpace(std::string_view text);

/// Receives the trimmed text of a stream, piece by piece.
class TrimSink {
 public:
  virtual ~TrimSink() = default;
  /// Bytes that belong to the trimmed text.
  virtual void Content(std::string_view bytes) = 0;
  /// White space that belongs to the trimmed text only if more content follows.
  virtual void Pending(std::string_view bytes) = 0;
  /// More content followed: all pending white space belongs to the trimmed text.
  virtual void Confirm() = 0;
};

/// Trims white space from both ends of a stream fed in chunks of any size, holding
/// back at most the bytes of one incomplete character. The sink sees exactly what
/// `TrimWhiteSpace` keeps of the whole stream, once the unconfirmed pending white
/// space at the end is dropped.
class StreamTrimmer {
 public:
  explicit StreamTrimmer(TrimSink& sink) : sink_(sink) {}

  void Feed(std::string_view chunk);
  /// The stream ended.
  void Finish();

 private:
  // Passes `text`, which holds whole characters only, on to the sink.
  void Accept(std::string_view text);

  TrimSink& sink_;
  std::string carry_;         // An incomplete character left at the end of a chunk.
  bool started_ = false;      // Content has been seen.
  bool has_pending_ = false;  // The sink holds unconfirmed white space.
};

}  // namespace polysum
