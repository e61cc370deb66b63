/*
 * Reads just enough of an ELF image held in memory to find its segments. Both public functions
 * walk the program headers and check a segment's offsets against the image's size before touching
 * its bytes.
 */
#include "tests/support/elf_file.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace polysum::test {
namespace {

using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;

// The program headers of `image`, as far as they lie within it.
std::vector<ProgramHeader> ProgramHeaders(const std::string& image) {
  ElfHeader elf{};
  if (image.size() < sizeof(elf)) return {};
  std::memcpy(&elf, image.data(), sizeof(elf));
  std::vector<ProgramHeader> headers;
  for (std::size_t i = 0; i < elf.e_phnum; ++i) {
    const std::size_t at = elf.e_phoff + i * sizeof(ProgramHeader);
    if (at + sizeof(ProgramHeader) > image.size()) break;
    // Copied rather than cast, because the offset in the file need not be aligned for the struct.
    std::memcpy(&headers.emplace_back(), image.data() + at, sizeof(ProgramHeader));
  }
  return headers;
}

}  // namespace

std::string WithOneByteOfCodeChanged(std::string image) {
  for (const ProgramHeader& header : ProgramHeaders(image)) {
    // With offset 0x1000 and file size 0x200, this is 0x1100.
    const std::size_t middle = header.p_offset + header.p_filesz / 2;
    if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0 && middle < image.size()) {
      // Flipping one bit guarantees a different byte, whatever was there, and keeps the image's
      // size.
      image[middle] = static_cast<char>(image[middle] ^ 0x20);
      return image;
    }
  }
  ADD_FAILURE() << "the program has no segment of code";
  return image;
}

std::string Interpreter(const std::string& image) {
  for (const ProgramHeader& header : ProgramHeaders(image)) {
    if (header.p_type == PT_INTERP && header.p_offset + header.p_filesz <= image.size()) {
      // The path ends in a null byte within the segment.
      const std::string field = image.substr(header.p_offset, header.p_filesz);
      // Without a null byte, find gives npos and the whole field is kept.
      return field.substr(0, field.find('\0'));
    }
  }
  return {};
}

}  // namespace polysum::test
