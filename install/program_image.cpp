#include "install/program_image.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "base/io.h"

namespace polysum {
namespace {

// The headers of this build's own word size: 32-bit x86 is the shipped target.
using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;
static_assert(
    std::is_same_v<std::remove_cvref_t<decltype(*dl_phdr_info{}.dlpi_phdr)>, ProgramHeader>);

// Bytes the file must hold at `offset`: those mapped in memory at `bytes`.
struct Run {
  std::uint64_t offset;
  std::span<const std::byte> bytes;
};

// Whether `size` bytes at `memory` equal those at `file`. Written out rather than
// memcmp: a sanitizer would check the mapped segments as if they were objects, and the
// gaps it poisons between constants lie in them.
__attribute__((no_sanitize("address"))) bool SameBytes(const std::byte* memory,
                                                       const std::byte* file, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (memory[i] != file[i]) return false;
  }
  return true;
}

// The runs of the running program, from the first object the loader lists, which is the
// program itself; none when its ELF header is not mapped where it can be read.
int CollectRuns(dl_phdr_info* info, std::size_t /*size*/, void* data) {
  auto& runs = *static_cast<std::vector<Run>*>(data);
  const std::span<const ProgramHeader> headers(info->dlpi_phdr, info->dlpi_phnum);
  const std::byte* elf_header = nullptr;
  for (const ProgramHeader& header : headers) {
    // A writable segment has changed since it was loaded (relocations, variables), and
    // an execute-only one cannot be read.
    if (header.p_type != PT_LOAD || (header.p_flags & (PF_W | PF_R)) != PF_R) continue;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives addresses as integers.
    const auto* start = reinterpret_cast<const std::byte*>(info->dlpi_addr + header.p_vaddr);
    runs.push_back({header.p_offset, {start, header.p_filesz}});
    if (header.p_offset == 0 && header.p_filesz >= sizeof(ElfHeader)) elf_header = start;
  }
  if (elf_header == nullptr) {
    runs.clear();
    return 1;
  }
  ElfHeader elf{};
  std::memcpy(&elf, elf_header, sizeof(elf));
  runs.push_back({elf.e_phoff, std::as_bytes(headers)});
  return 1;  // The program is all that is wanted.
}

// Whether the bytes `read` from `position` on agree with every run they overlap.
bool AgreesWithRuns(std::span<const Run> runs, std::uint64_t position,
                    std::span<const std::byte> read) {
  const std::uint64_t end = position + read.size();
  return std::all_of(runs.begin(), runs.end(), [&](const Run& run) {
    const std::uint64_t from = std::max(position, run.offset);
    const std::uint64_t to = std::min(end, run.offset + run.bytes.size());
    return from >= to ||
           SameBytes(run.bytes.data() + (from - run.offset), read.data() + (from - position),
                     static_cast<std::size_t>(to - from));
  });
}

}  // namespace

bool HoldsOwnImage(int fd) {
  std::vector<Run> runs;
  dl_iterate_phdr(CollectRuns, &runs);
  if (runs.empty()) return false;
  std::uint64_t end = 0;
  for (const Run& run : runs) end = std::max(end, run.offset + run.bytes.size());
  std::array<char, kReadSize> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::uint64_t position = 0;
  while (position < end) {
    const std::ptrdiff_t got = ReadSome(fd, buffer);
    if (got <= 0) return false;
    const auto size = static_cast<std::size_t>(got);
    if (!AgreesWithRuns(runs, position, std::as_bytes(std::span(buffer).first(size)))) {
      return false;
    }
    position += size;
  }
  return true;
}

}  // namespace polysum
