// Arguments are the input split at NUL bytes. Parsing must never crash; a result must keep
// every argument after the first operand, and written back as canonical arguments it must
// parse to itself; an error must be one of the known messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "fuzz/argument_vector.h"

namespace {

// `options` as the arguments that state each of its parts explicitly.
std::vector<std::string> Canonical(const polysum::Options& options) {
  std::vector<std::string> arguments = {options.author ? "-author=true" : "--author=false",
                                        "-install=" + options.install, "--"};
  arguments.insert(arguments.end(), options.operands.begin(), options.operands.end());
  return arguments;
}

void CheckRoundTrip(const polysum::Options& options) {
  const std::vector<std::string> canonical = Canonical(options);
  const std::vector<std::string_view> views(canonical.begin(), canonical.end());
  const polysum::ParseResult again = polysum::ParseOptions(views);
  const auto* reparsed = std::get_if<polysum::Options>(&again);
  if (reparsed == nullptr || reparsed->author != options.author ||
      reparsed->install != options.install || reparsed->operands != options.operands) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> arguments = polysum::fuzz::SplitArguments(data, size);
  const polysum::ParseResult result = polysum::ParseOptions(arguments);
  if (const auto* options = std::get_if<polysum::Options>(&result)) {
    if (options->operands.size() > arguments.size()) std::abort();
    for (std::size_t i = 0; i < options->operands.size(); ++i) {
      const std::size_t from_end = options->operands.size() - i;
      if (options->operands[i] != arguments[arguments.size() - from_end]) std::abort();
    }
    CheckRoundTrip(*options);
  } else if (const auto* error = std::get_if<polysum::OptionError>(&result)) {
    static constexpr std::string_view kPrefixes[] = {
        "bad flag syntax: ", "flag provided but not defined: -", "invalid boolean value \"",
        "flag needs an argument: -"};
    bool known = false;
    for (const std::string_view prefix : kPrefixes) known |= error->message.starts_with(prefix);
    if (!known) std::abort();
  }
  return 0;
}
