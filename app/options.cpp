/*
 * Turns the argument list into options and operands, a help request or an error message. The scan
 * runs from left to right and stops at the first operand or just after "--". A help request or a
 * bad option ends it at once, and the options gathered so far are dropped. Each option is split
 * into a name and a value before the name is compared, and one dash or two mean the same.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/quote.h"

namespace polysum {
namespace {

struct BooleanSpelling {
  std::string_view text;
  bool value;
};

constexpr std::array<BooleanSpelling, 12> kBooleanSpellings{{
    {"1", true},
    {"t", true},
    {"T", true},
    {"TRUE", true},
    {"true", true},
    {"True", true},
    {"0", false},
    {"f", false},
    {"F", false},
    {"FALSE", false},
    {"false", false},
    {"False", false},
}};

// One argument that looked like an option, taken apart.
struct Flag {
  std::string_view name;
  std::string_view value;
  // Tells "-install=", whose value is empty, from "-install", which takes the next argument.
  bool has_value = false;
};

std::optional<bool> ParseBoolean(std::string_view text) {
  const auto* found = std::find_if(kBooleanSpellings.begin(), kBooleanSpellings.end(),
                                   [&](const BooleanSpelling& s) { return s.text == text; });
  if (found == kBooleanSpellings.end()) return std::nullopt;
  return found->value;
}

Flag SplitFlag(std::string_view body) {
  // The caller has ruled out a leading "=", so the search starts at 1. "install=/a=b" splits at
  // the first "=" into "install" and "/a=b".
  const std::size_t equals = body.find('=', 1);
  if (equals == std::string_view::npos) return {body, {}, false};
  return {body.substr(0, equals), body.substr(equals + 1), true};
}

std::string Text(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  std::string text(a);
  text.append(b).append(c);
  return text;
}

}  // namespace

ParseResult ParseOptions(std::span<const std::string_view> arguments) {
  Options options;
  std::size_t next = 0;
  while (next < arguments.size()) {
    const std::string_view argument = arguments[next];
    // A lone "-" and an empty argument count as operands, so they end the options too.
    if (argument.size() < 2 || argument.front() != '-') break;
    ++next;
    if (argument == "--") break;
    std::string_view body = argument.substr(argument[1] == '-' ? 2 : 1);
    if (body.empty() || body.front() == '-' || body.front() == '=') {
      return OptionError{Text("bad flag syntax: ", argument)};
    }
    const Flag flag = SplitFlag(body);
    if (flag.name == "author") {
      // The bare form never looks at the next argument: in "-author false", "false" is the first
      // operand.
      if (!flag.has_value) {
        options.author = true;
        continue;
      }
      const std::optional<bool> value = ParseBoolean(flag.value);
      if (!value) {
        return OptionError{
            Text("invalid boolean value ", QuoteValue(flag.value), " for -author: parse error")};
      }
      options.author = *value;
    } else if (flag.name == "install") {
      if (flag.has_value) {
        options.install = flag.value;
      } else if (next < arguments.size()) {
        // The next argument is taken whatever it looks like: "-install -h" names the directory
        // "-h".
        options.install = arguments[next++];
      } else {
        return OptionError{"flag needs an argument: -install"};
      }
    } else if (flag.name == "h" || flag.name == "help") {
      return HelpRequest{};
    } else {
      return OptionError{Text("flag provided but not defined: -", flag.name)};
    }
  }
  options.operands.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  return options;
}

std::string UsageText(std::string_view argument_zero) {
  return Text("Usage of ", argument_zero,
              ":\n"
              "  -author\n"
              "    \t\n"
              "  -install string\n"
              "    \t\n");
}

}  // namespace polysum
