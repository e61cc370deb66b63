#pragma once

#include <string>
#include <string_view>

namespace polysum {

/// Where quoted text goes, piece by piece, so that a caller can build it in memory of its
/// own choosing.
class TextSink {
 public:
  /// Appends `piece` to what was given before.
  virtual void Append(std::string_view piece) = 0;

 protected:
  TextSink() = default;
  TextSink(const TextSink&) = default;
  TextSink& operator=(const TextSink&) = default;
  TextSink(TextSink&&) = default;
  TextSink& operator=(TextSink&&) = default;
  ~TextSink() = default;
};

/// Appends `value` to `out` as a double-quoted literal: printable characters as they are,
/// quotes and backslashes escaped, controls as \a \b \f \n \r \t \v, other bytes below
/// 0x20, 0x7F and invalid UTF-8 as \xNN, other unprintable characters as \uNNNN or
/// \UNNNNNNNN.
void AppendQuoted(std::string_view value, TextSink& out);

/// `value` as a double-quoted literal, as `AppendQuoted` writes it.
std::string QuoteValue(std::string_view value);

/// Whether `text` can stand in a message as it is: every character in it is printable,
/// so it holds no control, no invisible format character and nothing that is not UTF-8,
/// and it does not begin with a double quote, which would pass for a quoted literal.
bool ShowsAsItIs(std::string_view text);

/// Appends `text` to `out` as a message shows a name or path: as it is where
/// `ShowsAsItIs`, quoted otherwise.
void AppendShown(std::string_view text, TextSink& out);

/// Whether `c` is printable: a letter, mark, number, punctuation or symbol, or the
/// ASCII space.
bool IsPrintable(char32_t c);

}  // namespace polysum
