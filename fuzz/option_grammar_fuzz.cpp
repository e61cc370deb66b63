// Arguments are the input split at NUL bytes. The parser's result must be what the option
// grammar's rules give, worked out here rule by rule: the same options and operands, the
// same error message, or help.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/options.h"
#include "base/quote.h"
#include "fuzz/argument_vector.h"

namespace {

using polysum::HelpRequest;
using polysum::OptionError;
using polysum::Options;
using polysum::ParseResult;

constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "FALSE", "false", "False"};

bool Among(std::string_view text, const std::array<std::string_view, 6>& spellings) {
  return std::find(spellings.begin(), spellings.end(), text) != spellings.end();
}

ParseResult ExpectedResult(const std::vector<std::string_view>& arguments) {
  Options options;
  std::size_t next = 0;
  while (next < arguments.size()) {
    const std::string_view argument = arguments[next];
    // Rule 1: a short argument or one without a dash is the first operand.
    if (argument.size() < 2 || argument[0] != '-') break;
    ++next;
    // Rule 2: "--" ends the options and is dropped.
    if (argument == "--") break;
    // Rule 3: one or two dashes go; a name may not start with "-" or "=".
    const std::string_view body = argument.substr(argument.starts_with("--") ? 2 : 1);
    if (body[0] == '-' || body[0] == '=')
      return OptionError{"bad flag syntax: " + std::string(argument)};
    // Rule 4: a "=" after the first character splits off the value.
    const std::size_t equals = body.find('=', 1);
    const bool has_value = equals != std::string_view::npos;
    const std::string_view name = body.substr(0, equals);
    const std::string_view value = has_value ? body.substr(equals + 1) : std::string_view();
    // Rules 5 to 8.
    if (name == "h" || name == "help") return HelpRequest{};
    if (name == "author") {
      if (has_value && !Among(value, kTrue) && !Among(value, kFalse)) {
        return OptionError{"invalid boolean value " + polysum::QuoteValue(value) +
                           " for -author: parse error"};
      }
      options.author = !has_value || Among(value, kTrue);
    } else if (name == "install") {
      if (!has_value && next == arguments.size()) {
        return OptionError{"flag needs an argument: -install"};
      }
      options.install = has_value ? value : arguments[next++];
    } else {
      return OptionError{"flag provided but not defined: -" + std::string(name)};
    }
  }
  options.operands.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  return options;
}

bool Same(const ParseResult& a, const ParseResult& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<Options>(&a)) {
    const auto& y = std::get<Options>(b);
    return x->author == y.author && x->install == y.install && x->operands == y.operands;
  }
  if (const auto* x = std::get_if<OptionError>(&a)) {
    return x->message == std::get<OptionError>(b).message;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> arguments = polysum::fuzz::SplitArguments(data, size);
  if (!Same(polysum::ParseOptions(arguments), ExpectedResult(arguments))) std::abort();
  return 0;
}
