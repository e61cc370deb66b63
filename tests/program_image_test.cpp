#include "install/program_image.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/io.h"
#include "tests/support/temp_dir.h"

namespace polysum {
namespace {

using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;

// The file of this very test program, which is what the check compares against.
const std::string& OwnFile() {
  static const std::string bytes = test::ReadFile("/proc/self/exe");
  return bytes;
}

struct Span {
  std::uint64_t offset;
  std::uint64_t size;
};

// Where the file's ELF header, program headers and loaded read-only segments lie, read
// from the file itself.
std::vector<Span> ComparedSpans(const std::string& file) {
  ElfHeader elf{};
  std::memcpy(&elf, file.data(), sizeof(elf));
  std::vector<Span> spans = {{0, sizeof(elf)}, {elf.e_phoff, elf.e_phnum * sizeof(ProgramHeader)}};
  for (std::size_t i = 0; i < elf.e_phnum; ++i) {
    ProgramHeader header{};
    std::memcpy(&header, file.data() + elf.e_phoff + i * sizeof(header), sizeof(header));
    if (header.p_type == PT_LOAD && (header.p_flags & (PF_W | PF_R)) == PF_R &&
        header.p_filesz > 0) {
      spans.push_back({header.p_offset, header.p_filesz});
    }
  }
  return spans;
}

bool Compared(const std::vector<Span>& spans, std::uint64_t offset) {
  return std::any_of(spans.begin(), spans.end(), [offset](const Span& span) {
    return offset >= span.offset && offset - span.offset < span.size;
  });
}

// The check run on files made from this test program's own bytes.
class ProgramImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/proc/self/exe", R_OK) != 0) {
      GTEST_SKIP() << "needs /proc/self/exe to read this program's own file";
    }
  }

  [[nodiscard]] bool HoldsOwnImage(const std::string& name, const std::string& bytes) const {
    const UniqueFd file(open(dir_.Write(name, bytes).c_str(), O_RDONLY | O_CLOEXEC));
    return file.Valid() && polysum::HoldsOwnImage(file.Get());
  }

  test::TempDir dir_;
};

TEST_F(ProgramImage, AByteIdenticalCopyPassesAndOneWithBytesInFrontDoesNot) {
  const std::string& own = OwnFile();
  ASSERT_GT(own.size(), 2 * kReadSize) << "this test reads its own program";
  EXPECT_TRUE(HoldsOwnImage("copy", own));
  EXPECT_FALSE(HoldsOwnImage("empty", ""));
  EXPECT_FALSE(HoldsOwnImage("one byte in front", "#" + own));
  EXPECT_FALSE(HoldsOwnImage("a page in front", std::string(4096, '\0') + own));
  EXPECT_FALSE(HoldsOwnImage("another program in front", test::ReadFile("/bin/sh") + own));
}

// One changed byte anywhere in what is compared is found, wherever the reads happen to
// cut the file: at the edges of the first and second reads, and at the
// first and last byte of every header and segment.
TEST_F(ProgramImage, OneChangedByteIsFoundAtEveryEdge) {
  const std::string& own = OwnFile();
  const std::vector<Span> spans = ComparedSpans(own);
  std::vector<std::uint64_t> offsets = {kReadSize - 1, kReadSize, 2 * kReadSize - 1, 2 * kReadSize};
  for (const Span& span : spans)
    offsets.insert(offsets.end(), {span.offset, span.offset + span.size - 1});
  for (const std::uint64_t offset : offsets) {
    if (!Compared(spans, offset)) continue;
    std::string changed = own;
    changed[offset] = static_cast<char>(changed[offset] ^ 0x20);
    EXPECT_FALSE(HoldsOwnImage("changed", changed)) << "byte " << offset;
  }
}

// The file must reach as far as the last byte compared.
TEST_F(ProgramImage, AFileCutShortIsRefused) {
  const std::string& own = OwnFile();
  std::uint64_t end = 0;
  for (const Span& span : ComparedSpans(own)) end = std::max(end, span.offset + span.size);
  ASSERT_LE(end, own.size());
  EXPECT_FALSE(HoldsOwnImage("cut", own.substr(0, end - 1)));
  EXPECT_TRUE(HoldsOwnImage("cut after", own.substr(0, end)));
}

}  // namespace
}  // namespace polysum
