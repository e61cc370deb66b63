#include "tests/support/known_answers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace polysum::test {

const std::string& TestMessage(Message message) {
  static const std::array<std::string, 5> messages = {
      "",
      "abc",
      "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
      "opqrsmnopqrstnopqrstu",
      std::string(1'000'000, 'a'),
  };
  return messages.at(message);
}

std::string KnownDigest(Algorithm algorithm, Message message) {
  const auto* vectors =
      std::ranges::find(kPublishedVectors, algorithm, &PublishedVectors::algorithm);
  if (vectors == std::end(kPublishedVectors)) {
    ADD_FAILURE() << "no published vectors for algorithm " << static_cast<int>(algorithm);
    return "";
  }
  return std::string(vectors->digests.at(message));
}

std::string KnownDigest(std::string_view tool_name, Message message) {
  const auto* tool = std::ranges::find(HashNames, tool_name, &HashAlgorithm::tool_name);
  if (tool == HashNames.end()) {
    ADD_FAILURE() << "no tool is named " << tool_name;
    return "";
  }
  return KnownDigest(tool->algorithm, message);
}

}  // namespace polysum::test
