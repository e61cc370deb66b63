#pragma once

#include <string>
#include <string_view>

namespace polysum {

/// `value` as a double-quoted literal: printable characters as they are, quotes and
/// backslashes escaped, controls as \a \b \f \n \r \t \v, other bytes below 0x20,
/// 0x7F and invalid UTF-8 as \xNN, other unprintable characters as \uNNNN or \UNNNNNNNN.
std::string QuoteValue(std::string_view value);

/// Whether `c` is printable: a letter, mark, number, punctuation or symbol, or the
/// ASCII space.
bool IsPrintable(char32_t c);

}  // namespace polysum
