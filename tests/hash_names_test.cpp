/*
 * Checks the tool table HashNames, and the hashing built on it, against known answers. The
 * published vectors are the fixed point: the table's names and order are compared with them first,
 * then the digests StrHash gives. Later tests take StrHash as the reference for Digest fed in
 * pieces, copied or moved, so a wrong StrHash can make those fail too. Name lookup by InArray and
 * hex output by HexDigest are tested on literal values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "digest/digest.h"
#include "tests/support/known_answers.h"

namespace polysum {
namespace {

using test::KnownDigest;
using test::kPublishedVectors;
using test::Message;
using test::TestMessage;

// The tool name that goes with a published algorithm name, worked out from that name
// alone: "SHA-256" gives sha256sum, "MD5" md5sum, and SHA-3 puts its size last,
// "SHA3-256" giving sha3sum256.
std::string ToolNameFor(std::string_view published_name) {
  std::string lower;
  for (const char c : published_name) {
    // std::tolower is defined only for EOF and values that fit an unsigned char, hence the inner
    // cast: a plain char may be negative.
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::size_t dash = lower.find('-');
  if (dash == std::string::npos) return lower + "sum";
  const std::string family = lower.substr(0, dash);
  const std::string size = lower.substr(dash + 1);
  return family == "sha3" ? family + "sum" + size : family + size + "sum";
}

TEST(HashNames, EveryToolIsNamedForItsAlgorithm) {
  for (const Tool& tool : HashNames) {
    const auto* vectors = std::find_if(
        std::begin(kPublishedVectors), std::end(kPublishedVectors),
        [&](const test::PublishedVectors& v) { return v.algorithm == tool.algorithm; });
    // Must be an ASSERT: the next line dereferences the pointer, which the end of the array does
    // not allow.
    ASSERT_NE(vectors, std::end(kPublishedVectors)) << tool.tool_name;
    EXPECT_EQ(tool.tool_name, ToolNameFor(vectors->published_name));
  }
}

// The order is part of the program: the installer makes and reports the names in it.
TEST(HashNames, OrderRunsFromMdFiveToShaThreeFiveTwelveAsPublished) {
  // The loop below uses one index for both arrays, so unequal sizes have to stop the test here.
  ASSERT_EQ(HashNames.size(), std::size(kPublishedVectors));
  // The two ends are pinned as literals, so reordering both tables alike would still be noticed.
  EXPECT_EQ(HashNames.front().tool_name, "md5sum");
  EXPECT_EQ(HashNames.back().tool_name, "sha3sum512");
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    EXPECT_EQ(HashNames[i].algorithm, kPublishedVectors[i].algorithm) << HashNames[i].tool_name;
  }
}

TEST(StrHash, MatchesPublishedVectorsForEveryTool) {
  for (const Tool& tool : HashNames) {
    for (const Message message : {test::kEmpty, test::kAbc, test::k448Bits, test::k896Bits,
                                  test::kMillionA, test::k1600BitsA3}) {
      const std::string expected = KnownDigest(tool.algorithm, message);
      // An empty answer stands for a pair of algorithm and message with no known digest, and that
      // pair is passed over.
      if (expected.empty()) continue;
      EXPECT_EQ(StrHash(tool.tool_name, TestMessage(message)), expected)
          << tool.tool_name << ", message " << message;
    }
  }
}

TEST(StrHash, MatchesTheMd5TestSuite) {
  for (const test::Md5SuiteCase& entry : test::kMd5TestSuite) {
    EXPECT_EQ(StrHash("md5sum", entry.message), entry.digest) << '"' << entry.message << '"';
  }
}

TEST(Digest, ChunkBoundariesNeverChangeTheDigest) {
  const std::string& message = TestMessage(test::k896Bits);
  for (const Tool& algorithm : HashNames) {
    const std::string expected = StrHash(algorithm.tool_name, message);
    // For a 112-byte message, 64 gives pieces of 64 and 48 bytes, 71 gives 71 and 41, and 200
    // passes it all in one call. A piece of 64 exactly fills a block of MD5, SHA-1 or SHA-256; 71
    // is one byte short of a SHA3-512 block.
    for (const std::size_t chunk : {1U, 3U, 64U, 71U, 200U}) {
      Digest digest(algorithm.tool_name);
      for (std::size_t at = 0; at < message.size(); at += chunk) {
        digest.Update(std::string_view(message).substr(at, chunk));
      }
      EXPECT_EQ(digest.FinishHex().Text(), expected) << algorithm.tool_name << ", chunk " << chunk;
    }
  }
}

// Each family of digests keeps a state of its own shape in the object's storage, so a copy
// and a move are checked for each tool.
TEST(Digest, CopyAndMoveContinueIndependently) {
  for (const Tool& algorithm : HashNames) {
    Digest original(algorithm.tool_name);
    original.Update("ab");
    Digest copy = original.Copy();
    Digest moved = std::move(original);
    // Both objects are updated before either finishes, and with different letters, so state shared
    // between them would spoil at least one of the digests.
    copy.Update("c");
    moved.Update("x");
    EXPECT_EQ(copy.FinishHex().Text(), StrHash(algorithm.tool_name, "abc")) << algorithm.tool_name;
    EXPECT_EQ(moved.FinishHex().Text(), StrHash(algorithm.tool_name, "abx")) << algorithm.tool_name;
  }
}

TEST(HashNames, DigestSizesMatchTheHexLength) {
  for (const Tool& algorithm : HashNames) {
    EXPECT_EQ(StrHash(algorithm.tool_name, "").size(), algorithm.digest_size * 2)
        << algorithm.tool_name;
  }
}

TEST(InArray, FindsEachToolAtItsIndex) {
  for (std::size_t i = 0; i < HashNames.size(); ++i) {
    // The temporary std::string puts the name at another address than the table's, so only a
    // comparison of contents can find it.
    EXPECT_EQ(InArray(HashNames, std::string(HashNames[i].tool_name)), static_cast<int>(i));
  }
}

TEST(InArray, MatchesWholeNamesExactlyOrNotAtAll) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the trailing NUL, making the last text 10 characters long; as a C string
  // it would end after 9 and equal a real tool name.
  for (const std::string_view text :
       {"SHA256SUM"sv, "sha256"sv, "sha3sum"sv, "sha3-256sum"sv, "sha256sum "sv, " sha256sum"sv,
        ""sv, "sha224sum"sv, "sha256sum\0"sv}) {
    EXPECT_EQ(InArray(HashNames, text), -1) << '"' << text << '"';
  }
}

TEST(HexDigest, LowercaseHighHalfFirst) {
  const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(HexDigest(bytes).Text(), "000fa5ff");
  EXPECT_EQ(HexDigest({}).Text(), "");
  // Fills the largest digest size, with only the last byte nonzero, so the final two characters
  // show that the output reaches its full length.
  std::array<unsigned char, kMaxDigestSize> longest{};
  longest.back() = 0xC3;
  EXPECT_EQ(HexDigest(longest).Text(), std::string(2 * kMaxDigestSize - 2, '0') + "c3");
}

}  // namespace
}  // namespace polysum
