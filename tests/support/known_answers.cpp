/*
 * Looks up expected digests in the header's constant tables; a tool name is first resolved to its
 * algorithm through HashNames, then takes the same path.
 */
#include "tests/support/known_answers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace polysum::test {

const std::string& TestMessage(Message message) {
  // Indexed by Message, so the order must follow the enumerators: k448Bits is 2, the 56-byte text.
  // Being static, the strings are built once and the returned reference stays valid.
  static const std::array<std::string, 6> messages = {
      "",
      "abc",
      "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
      "opqrsmnopqrstnopqrstu",
      std::string(1'000'000, 'a'),
      std::string(200, '\xa3'),
  };
  return messages.at(message);
}

std::string KnownDigest(Algorithm algorithm, Message message) {
  const auto* vectors =
      std::find_if(std::begin(kPublishedVectors), std::end(kPublishedVectors),
                   [&](const PublishedVectors& v) { return v.algorithm == algorithm; });
  if (vectors == std::end(kPublishedVectors)) {
    // Records a non-fatal failure, so the caller carries on with the empty string.
    ADD_FAILURE() << "no published vectors for algorithm " << static_cast<int>(algorithm);
    return "";
  }
  // An unpublished digest, such as MD5 with k1600BitsA3, gives "" without failing the test.
  return std::string(vectors->digests.at(message));
}

std::string KnownDigest(std::string_view tool_name, Message message) {
  const auto* tool = std::find_if(HashNames.begin(), HashNames.end(),
                                  [&](const Tool& t) { return t.tool_name == tool_name; });
  if (tool == HashNames.end()) {
    ADD_FAILURE() << "no tool is named " << tool_name;
    return "";
  }
  return KnownDigest(tool->algorithm, message);
}

}  // namespace polysum::test
