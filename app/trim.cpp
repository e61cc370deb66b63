#include "app/trim.h"

#include <algorithm>

#include "app/utf8.h"

namespace polysum {
namespace {

bool IsWhiteSpaceRune(const DecodedRune& rune) {
  return rune.valid && IsWhiteSpace(rune.value);
}

// The character that ends `text` (not empty), found by looking back from the end:
// an invalid byte when the bytes before the end do not form one complete character.
DecodedRune DecodeLastRune(std::string_view text) {
  constexpr std::size_t kMaxLength = 4;
  const std::size_t lowest = text.size() > kMaxLength ? text.size() - kMaxLength : 0;
  std::size_t start = text.size() - 1;
  while (start > lowest && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) --start;
  const DecodedRune rune = DecodeRune(text.substr(start));
  if (rune.valid && start + rune.length == text.size()) return rune;
  return {kReplacementCharacter, 1, false, false};
}

}  // namespace

bool IsWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  if (c >= 0x2000 && c <= 0x200A) return true;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return false;
  }
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const DecodedRune first = DecodeRune(text);
    if (!IsWhiteSpaceRune(first)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    const DecodedRune last = DecodeLastRune(text);
    if (!IsWhiteSpaceRune(last)) break;
    text.remove_suffix(last.length);
  }
  return text;
}

void StreamTrimmer::Feed(std::string_view chunk) {
  if (!carry_.empty()) {
    // Finish the characters that begin in the carried bytes; at most three more bytes
    // decide them.
    const std::size_t carried = carry_.size();
    const std::string head = carry_ + std::string(chunk.substr(0, 3));
    const std::size_t reached = Scan(head, carried);
    if (reached < carried) return;  // Still incomplete: all of the chunk is carried now.
    chunk.remove_prefix(reached - carried);
  }
  Scan(chunk, chunk.size());
}

std::size_t StreamTrimmer::Scan(std::string_view text, std::size_t limit) {
  std::size_t begin = 0;
  std::size_t content_end = std::string_view::npos;
  std::size_t pos = 0;
  carry_.clear();
  while (pos < limit) {
    const DecodedRune rune = DecodeRune(text.substr(pos));
    if (rune.incomplete) {
      carry_.assign(text.substr(pos));
      break;
    }
    if (!IsWhiteSpaceRune(rune)) {
      if (!started_) begin = pos;
      started_ = true;
      content_end = pos + rune.length;
    } else if (!started_) {
      begin = pos + rune.length;
    }
    pos += rune.length;
  }
  Accept(text.substr(0, pos), begin, content_end);
  return pos;
}

void StreamTrimmer::Accept(std::string_view text, std::size_t begin, std::size_t content_end) {
  std::size_t pending_begin = begin;
  if (content_end != std::string_view::npos) {
    if (has_pending_) sink_.Confirm();
    has_pending_ = false;
    sink_.Content(text.substr(begin, content_end - begin));
    pending_begin = content_end;
  }
  if (started_ && pending_begin < text.size()) {
    sink_.Pending(text.substr(pending_begin));
    has_pending_ = true;
  }
}

void StreamTrimmer::Finish() {
  // Bytes of a character cut short by the end of the stream are invalid, so content.
  if (carry_.empty()) return;
  if (has_pending_) sink_.Confirm();
  has_pending_ = false;
  started_ = true;
  sink_.Content(carry_);
  carry_.clear();
}

}  // namespace polysum
