#include "app/trim.h"

#include <algorithm>

#include "base/utf8.h"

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

// Where the white space at the start of `text` ends.
std::size_t LeadingWhiteSpaceEnd(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!IsWhiteSpace(byte)) break;
      ++pos;
      continue;
    }
    const DecodedRune rune = DecodeRune(text.substr(pos));
    if (!IsWhiteSpaceRune(rune)) break;
    pos += rune.length;
  }
  return pos;
}

// Where the white space at the end of `text` begins; `text` must start on a character.
std::size_t TrailingWhiteSpaceStart(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte < 0x80) {
      if (!IsWhiteSpace(byte)) break;
      --end;
      continue;
    }
    const DecodedRune rune = DecodeLastRune(text.substr(0, end));
    if (!IsWhiteSpaceRune(rune)) break;
    end -= rune.length;
  }
  return end;
}

// The length of `chunk` less a character cut short at its end, which the next chunk may
// complete. Such a character's first byte is among the last three.
std::size_t CompleteLength(std::string_view chunk) {
  const std::size_t lowest = chunk.size() > 3 ? chunk.size() - 3 : 0;
  for (std::size_t pos = chunk.size(); pos > lowest; --pos) {
    const auto byte = static_cast<unsigned char>(chunk[pos - 1]);
    if (byte < 0x80) break;
    if (byte >= 0xC0) return DecodeRune(chunk.substr(pos - 1)).incomplete ? pos - 1 : chunk.size();
  }
  return chunk.size();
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
  text.remove_prefix(LeadingWhiteSpaceEnd(text));
  return text.substr(0, TrailingWhiteSpaceStart(text));
}

void StreamTrimmer::Feed(std::string_view chunk) {
  if (!carry_.empty()) {
    // Finish the characters that begin in the carried bytes; at most three more bytes
    // decide them.
    const std::size_t carried = carry_.size();
    const std::string head = carry_ + std::string(chunk.substr(0, 3));
    std::size_t reached = 0;
    while (reached < carried) {
      const DecodedRune rune = DecodeRune(std::string_view(head).substr(reached));
      if (rune.incomplete) break;
      reached += rune.length;
    }
    carry_.clear();
    Accept(std::string_view(head).substr(0, reached));
    if (reached < carried) {  // Still incomplete: all of the chunk is carried now.
      carry_ = head.substr(reached);
      return;
    }
    chunk.remove_prefix(reached - carried);
  }
  const std::size_t complete = CompleteLength(chunk);
  Accept(chunk.substr(0, complete));
  carry_.assign(chunk.substr(complete));
}

// Only the white space at the ends of `text` is decoded: content in the middle is passed
// on untouched, which keeps trimming far cheaper than digesting.
void StreamTrimmer::Accept(std::string_view text) {
  std::size_t begin = 0;
  if (!started_) {
    begin = LeadingWhiteSpaceEnd(text);
    if (begin == text.size()) return;
    started_ = true;
  }
  const std::size_t content_end = begin + TrailingWhiteSpaceStart(text.substr(begin));
  if (content_end > begin) {
    if (has_pending_) sink_.Confirm();
    has_pending_ = false;
    sink_.Content(text.substr(begin, content_end - begin));
  }
  if (content_end < text.size()) {
    sink_.Pending(text.substr(content_end));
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
