#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace polysum {

/// The options and operands of one run.
struct Options {
  /// Print the contact banner instead of doing anything else.
  bool author = false;
  /// Directory to install the tool names into; empty when not asked for.
  std::string install;
  /// Arguments left after the options, in their order.
  std::vector<std::string> operands;
};

/// A malformed option: the message to print (without its line feed).
struct OptionError {
  std::string message;
};

/// -h or -help was given.
struct HelpRequest {};

using ParseResult = std::variant<Options, OptionError, HelpRequest>;

/// Parses the arguments after argument zero.
ParseResult ParseOptions(std::span<const std::string_view> arguments);

/// The usage text, naming the program as `argument_zero`; five lines.
std::string UsageText(std::string_view argument_zero);

}  // namespace polysum
