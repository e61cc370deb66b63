#include "digest/hash_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/known_answers.h"
#include "tests/support/links.h"

namespace polysum {
namespace {

using test::kKnownAnswers;
using test::KnownAnswers;
using test::TestMessages;

TEST(StrHash, MatchesPublishedVectorsForEveryTool) {
  ASSERT_EQ(std::size(kKnownAnswers), HashNames.size());
  for (const KnownAnswers& answers : kKnownAnswers) {
    for (std::size_t i = 0; i < answers.digests.size(); ++i) {
      EXPECT_EQ(StrHash(answers.tool_name, TestMessages()[i]), answers.digests[i])
          << answers.tool_name << ", message " << i;
    }
  }
}

TEST(Digest, ChunkBoundariesNeverChangeTheDigest) {
  const std::string& message = TestMessages()[3];
  for (const HashAlgorithm& algorithm : HashNames) {
    const std::string expected = StrHash(algorithm.tool_name, message);
    for (const std::size_t chunk : {1U, 3U, 64U, 71U, 200U}) {
      Digest digest(algorithm.tool_name);
      for (std::size_t at = 0; at < message.size(); at += chunk) {
        digest.Update(std::string_view(message).substr(at, chunk));
      }
      EXPECT_EQ(digest.FinishHex(), expected) << algorithm.tool_name << ", chunk " << chunk;
    }
  }
}

TEST(Digest, CopyContinuesIndependently) {
  Digest original("sha256sum");
  original.Update("ab");
  Digest copy = original.Copy();
  copy.Update("c");
  original.Update("x");
  EXPECT_EQ(copy.FinishHex(), StrHash("sha256sum", "abc"));
  EXPECT_EQ(original.FinishHex(), StrHash("sha256sum", "abx"));
}

TEST(HashNames, DigestSizesMatchTheHexLength) {
  for (const HashAlgorithm& algorithm : HashNames) {
    EXPECT_EQ(StrHash(algorithm.tool_name, "").size(), algorithm.digest_size * 2)
        << algorithm.tool_name;
  }
}

TEST(InArray, FindsEachToolAtItsIndex) {
  const auto& expected_order = test::kToolNames;
  ASSERT_EQ(std::size(expected_order), HashNames.size());
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    EXPECT_EQ(HashNames[i].tool_name, expected_order[i]);
    EXPECT_EQ(InArray(HashNames, expected_order[i]), static_cast<int>(i));
  }
}

TEST(InArray, MatchesWholeNamesExactlyOrNotAtAll) {
  using namespace std::string_view_literals;
  for (const std::string_view text :
       {"SHA256SUM"sv, "sha256"sv, "sha3sum"sv, "sha3-256sum"sv, "sha256sum "sv, " sha256sum"sv,
        ""sv, "sha224sum"sv, "sha256sum\0"sv}) {
    EXPECT_EQ(InArray(HashNames, text), -1) << '"' << text << '"';
  }
}

TEST(HexEncode, LowercaseHighHalfFirst) {
  const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(HexEncode(bytes), "000fa5ff");
  EXPECT_EQ(HexEncode({}), "");
}

}  // namespace
}  // namespace polysum
