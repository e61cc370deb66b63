// Every form of the MD5, SHA-1 and SHA-2 compression functions, through the block buffer,
// against the published vectors and OpenSSL's digests, which only this test program links.
// A CPU form runs only where this CPU has the extensions it needs.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "digest/block_buffer.h"
#include "digest/chaining_words.h"
#include "digest/compression_forms.h"
#include "digest/cpu_features.h"
#include "tests/support/known_answers.h"

namespace polysum {
namespace {

using Bytes = std::vector<unsigned char>;
using NextChunk = std::function<std::size_t()>;

/// One form of one algorithm's compression function, behind the block buffer.
struct FormCase {
  std::string label;  ///< Such as "Sha384_portable".
  Algorithm algorithm;
  std::uint32_t needs;
  std::size_t block_size;
  const EVP_MD* (*reference)();
  /// The digest of `message`, fed in chunks of the sizes `next_chunk` gives in turn.
  std::function<Bytes(const Bytes& message, const NextChunk& next_chunk)> digest;
};

void PrintTo(const FormCase& form, std::ostream* out) {
  *out << form.label;
}

template <class Word, ByteOrder kOrder, std::size_t kForms, std::size_t kWords>
void AddForms(std::vector<FormCase>& cases, std::string_view name, Algorithm algorithm,
              const EVP_MD* (*reference)(), std::size_t digest_size,
              const std::array<CompressionForm<Word>, kForms>& forms,
              const std::array<Word, kWords>& initial) {
  for (const CompressionForm<Word>& form : forms) {
    const CompressBlocks<Word> compress = form.compress;
    cases.push_back(FormCase{
        std::string(name) + "_" + std::string(form.name), algorithm, form.needs,
        BlockBuffer<Word, kOrder>::kBlockSize, reference,
        [compress, &initial, digest_size](const Bytes& message, const NextChunk& next_chunk) {
          BlockBuffer<Word, kOrder> buffer(initial, compress);
          for (std::size_t at = 0; at < message.size();) {
            const std::size_t size = std::min(next_chunk(), message.size() - at);
            buffer.Update(message.data() + at, size);
            at += size;
          }
          Bytes out(digest_size);
          buffer.Finish(out.data(), out.size());
          return out;
        }});
  }
}

std::vector<FormCase> EveryForm() {
  std::vector<FormCase> cases;
  AddForms<std::uint32_t, ByteOrder::kLittle>(cases, "Md5", Algorithm::kMd5, EVP_md5, 16, kMd5Forms,
                                              kMd5Initial);
  AddForms<std::uint32_t, ByteOrder::kBig>(cases, "Sha1", Algorithm::kSha1, EVP_sha1, 20,
                                           kSha1Forms, kSha1Initial);
  AddForms<std::uint32_t, ByteOrder::kBig>(cases, "Sha256", Algorithm::kSha256, EVP_sha256, 32,
                                           kSha256Forms, kSha256Initial);
  AddForms<std::uint64_t, ByteOrder::kBig>(cases, "Sha384", Algorithm::kSha384, EVP_sha384, 48,
                                           kSha512Forms, kSha384Initial);
  AddForms<std::uint64_t, ByteOrder::kBig>(cases, "Sha512", Algorithm::kSha512, EVP_sha512, 64,
                                           kSha512Forms, kSha512Initial);
  return cases;
}

Bytes Reference(const FormCase& form, const Bytes& message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(message.data(), message.size(), digest.data(), &size, form.reference(), nullptr) !=
      1) {
    ADD_FAILURE() << "OpenSSL's digest failed for " << form.label;
    return {};
  }
  return {digest.begin(), digest.begin() + size};
}

Bytes Whole(const FormCase& form, const Bytes& message) {
  return form.digest(message, [&] { return message.size(); });
}

std::string Hex(const Bytes& bytes) {
  return std::string(HexDigest(bytes).Text());
}

Bytes BytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

Bytes RandomBytes(std::size_t size, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(random));
  return bytes;
}

class FormTest : public testing::TestWithParam<FormCase> {
 protected:
  void SetUp() override {
    if ((GetParam().needs & ~ReadCpuFeatures()) != 0) {
      GTEST_SKIP() << GetParam().label << " needs extensions that this CPU lacks";
    }
  }
};

TEST_P(FormTest, GivesThePublishedVectors) {
  const FormCase& form = GetParam();
  for (const test::Message message :
       {test::kEmpty, test::kAbc, test::k448Bits, test::k896Bits, test::kMillionA}) {
    EXPECT_EQ(Hex(Whole(form, BytesOf(test::TestMessage(message)))),
              test::KnownDigest(form.algorithm, message))
        << form.label << ", message " << message;
  }
  if (form.algorithm != Algorithm::kMd5) return;
  for (const test::Md5SuiteCase& entry : test::kMd5TestSuite) {
    EXPECT_EQ(Hex(Whole(form, BytesOf(entry.message))), entry.digest)
        << form.label << ", \"" << entry.message << '"';
  }
}

// Every place the padding can fall: in the first block, right before the length field,
// across into a block of its own, at a block's end; for three blocks and a byte.
TEST_P(FormTest, EveryLengthUpToThreeBlocksAndOneMatchesTheReference) {
  const FormCase& form = GetParam();
  std::mt19937 random(1);
  const Bytes message = RandomBytes(3 * form.block_size + 1, random);
  for (std::size_t length = 0; length <= message.size(); ++length) {
    const Bytes prefix(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_EQ(Hex(Whole(form, prefix)), Hex(Reference(form, prefix)))
        << form.label << ", " << length << " bytes";
  }
}

// Chunks that end inside the held block, exactly at its end and past it, the program's
// own reads, and random sizes, empty updates among them.
TEST_P(FormTest, ChunkBoundariesNeverChangeTheDigest) {
  const FormCase& form = GetParam();
  std::mt19937 random(2);
  const Bytes message = RandomBytes(3 * 8192 + 1000, random);
  const std::string expected = Hex(Reference(form, message));
  const std::size_t block = form.block_size;
  for (const std::size_t chunk : {std::size_t{1}, block - 1, block, block + 1, std::size_t{8192}}) {
    EXPECT_EQ(Hex(form.digest(message, [&] { return chunk; })), expected)
        << form.label << ", chunks of " << chunk;
  }
  for (const std::size_t largest : {3 * block, std::size_t{20000}}) {
    std::uniform_int_distribution<std::size_t> size(0, largest);
    EXPECT_EQ(Hex(form.digest(message, [&] { return size(random); })), expected)
        << form.label << ", random chunks up to " << largest;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormTest, testing::ValuesIn(EveryForm()),
                         [](const testing::TestParamInfo<FormCase>& param) {
                           return param.param.label;
                         });

// Given exactly the extensions one form needs, the chooser takes that form: a form that
// an earlier one with fewer needs hides could never run. With none, the portable one.
template <class Word, std::size_t N>
void ExpectEachFormChosenByItsNeeds(const std::array<CompressionForm<Word>, N>& forms) {
  const std::span<const CompressionForm<Word>> list(forms);
  EXPECT_EQ(ChooseForm(list, 0).name, "portable");
  EXPECT_EQ(forms.back().needs, 0U);
  for (const CompressionForm<Word>& form : forms) {
    EXPECT_EQ(ChooseForm(list, form.needs).name, form.name);
  }
  EXPECT_EQ(ChooseForm(list, ~std::uint32_t{0}).name, forms.front().name);
}

TEST(ChooseForm, TakesEachFormOnExactlyItsNeedsAndThePortableOneOnNone) {
  ExpectEachFormChosenByItsNeeds(kMd5Forms);
  ExpectEachFormChosenByItsNeeds(kSha1Forms);
  ExpectEachFormChosenByItsNeeds(kSha256Forms);
  ExpectEachFormChosenByItsNeeds(kSha512Forms);
}

// A list with a CPU form, in static storage as the real lists are; the forms differ so
// that the choice shows.
constexpr std::array kProbeForms{CompressionForm<std::uint32_t>{"sse2", cpu::kSse2, Sha256Blocks},
                                 CompressionForm<std::uint32_t>{"portable", 0, Sha1Blocks}};

// md5sum never asks the CPU: a list without a CPU form makes ChosenForm a constant. A list
// with one takes the form that the CPU's answer picks.
TEST(ChosenForm, OnlyAListWithACpuFormAsksTheCpu) {
  EXPECT_FALSE(HasCpuForm(kMd5Forms));
  EXPECT_EQ(ChosenForm<kMd5Forms>(), &Md5Blocks);
  EXPECT_TRUE(HasCpuForm(kProbeForms));
  const bool sse2 = (ReadCpuFeatures() & cpu::kSse2) != 0;
  EXPECT_EQ(ChosenForm<kProbeForms>(), sse2 ? &Sha256Blocks : &Sha1Blocks);
}

// The length ends the last block as bits: 64 of them for 32-bit words, little-endian for
// MD5; 128 for 64-bit words, where the byte count's top three bits carry into the upper
// half. The 64-bit field keeps the count modulo 2^64 bits.
TEST(WriteLengthField, GivesTheMessageLengthInBitsInTheDigestsByteOrder) {
  struct Case {
    std::uint64_t bytes;
    std::string_view little32;
    std::string_view big32;
    std::string_view big64;
  };
  constexpr std::array kCases{
      Case{0, "0000000000000000", "0000000000000000", "00000000000000000000000000000000"},
      Case{3, "1800000000000000", "0000000000000018", "00000000000000000000000000000018"},
      Case{0x1'0000'0001, "0800000008000000", "0000000800000008",
           "00000000000000000000000800000008"},
      Case{0x2000'0000'0000'0001, "0800000000000000", "0000000000000008",
           "00000000000000010000000000000008"},
      Case{0xffff'ffff'ffff'ffff, "f8ffffffffffffff", "fffffffffffffff8",
           "0000000000000007fffffffffffffff8"},
  };
  for (const Case& entry : kCases) {
    Bytes field(8);
    WriteLengthField<std::uint32_t, ByteOrder::kLittle>(entry.bytes, field.data());
    EXPECT_EQ(Hex(field), entry.little32) << entry.bytes;
    WriteLengthField<std::uint32_t, ByteOrder::kBig>(entry.bytes, field.data());
    EXPECT_EQ(Hex(field), entry.big32) << entry.bytes;
    field.resize(16);
    WriteLengthField<std::uint64_t, ByteOrder::kBig>(entry.bytes, field.data());
    EXPECT_EQ(Hex(field), entry.big64) << entry.bytes;
  }
}

}  // namespace
}  // namespace polysum
