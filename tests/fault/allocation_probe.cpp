// Allocates by one function, which the first argument names, as many bytes as the second
// gives (a multiple of 64), and exits with 0 when it got them, 1 when the allocation
// failed and 2 when it was not asked rightly. The tests run it with the fault shim
// preloaded, to see that the shim's limit holds for every way of allocating.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

namespace {

constexpr std::size_t kAlignment = 64;

// Where each block goes before it is freed, so that the compiler cannot drop an
// allocation whose block is never used.
void* volatile last_block = nullptr;

// Frees `block`, which `malloc` or one of its kind gave; whether there was one.
bool Kept(void* block) {
  last_block = block;
  std::free(block);
  return block != nullptr;
}

// Grows a small block to `size` bytes by `grow`, which returns nullptr and leaves the
// block as it was when it fails; whether it succeeded.
template <typename Grow>
bool Grown(std::size_t size, Grow grow) {
  void* small = std::malloc(16);
  if (small == nullptr) return false;
  void* grown = grow(small, size);
  if (grown == nullptr) std::free(small);
  return Kept(grown);
}

// Allocates by operator new in the form `allocate` picks and frees again; whether it
// succeeded.
template <typename Allocate, typename Free>
bool NewKept(Allocate allocate, Free release) {
  try {
    void* block = allocate();
    last_block = block;
    if (block == nullptr) return false;
    release(block);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

struct Allocator {
  std::string_view name;
  bool (*allocate)(std::size_t size);
};

// calloc and reallocarray are asked for 16-byte elements: what counts is their product.
const Allocator kAllocators[] = {
    {"malloc", [](std::size_t size) { return Kept(std::malloc(size)); }},
    {"calloc", [](std::size_t size) { return Kept(std::calloc(size / 16, 16)); }},
    {"realloc",
     [](std::size_t size) {
       return Grown(size, [](void* small, std::size_t n) { return std::realloc(small, n); });
     }},
    {"reallocarray",
     [](std::size_t size) {
       return Grown(size,
                    [](void* small, std::size_t n) { return reallocarray(small, n / 16, 16); });
     }},
    {"aligned_alloc", [](std::size_t size) { return Kept(std::aligned_alloc(kAlignment, size)); }},
    {"posix_memalign",
     [](std::size_t size) {
       void* block = nullptr;
       return posix_memalign(&block, kAlignment, size) == 0 && Kept(block);
     }},
    {"memalign", [](std::size_t size) { return Kept(memalign(kAlignment, size)); }},
    {"valloc", [](std::size_t size) { return Kept(valloc(size)); }},
    {"pvalloc", [](std::size_t size) { return Kept(pvalloc(size)); }},
    {"operator new",
     [](std::size_t size) {
       return NewKept([size] { return ::operator new(size); },
                      [](void* block) { ::operator delete(block); });
     }},
    {"operator new[]",
     [](std::size_t size) {
       return NewKept([size] { return ::operator new[](size); },
                      [](void* block) { ::operator delete[](block); });
     }},
    {"operator new nothrow",
     [](std::size_t size) {
       return NewKept([size] { return ::operator new(size, std::nothrow); },
                      [](void* block) { ::operator delete(block); });
     }},
    {"operator new[] nothrow",
     [](std::size_t size) {
       return NewKept([size] { return ::operator new[](size, std::nothrow); },
                      [](void* block) { ::operator delete[](block); });
     }},
    {"operator new aligned",
     [](std::size_t size) {
       return NewKept([size] { return ::operator new (size, std::align_val_t{kAlignment}); },
                      [](void* block) { ::operator delete (block, std::align_val_t{kAlignment}); });
     }},
    {"operator new[] aligned",
     [](std::size_t size) {
       return NewKept(
           [size] { return ::operator new[](size, std::align_val_t{kAlignment}); },
           [](void* block) { ::operator delete[](block, std::align_val_t{kAlignment}); });
     }},
    {"operator new aligned nothrow",
     [](std::size_t size) {
       return NewKept(
           [size] { return ::operator new (size, std::align_val_t{kAlignment}, std::nothrow); },
           [](void* block) { ::operator delete (block, std::align_val_t{kAlignment}); });
     }},
    {"operator new[] aligned nothrow",
     [](std::size_t size) {
       return NewKept(
           [size] { return ::operator new[](size, std::align_val_t{kAlignment}, std::nothrow); },
           [](void* block) { ::operator delete[](block, std::align_val_t{kAlignment}); });
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view name = argv[1];
  const auto* allocator = std::find_if(std::begin(kAllocators), std::end(kAllocators),
                                       [&](const Allocator& a) { return a.name == name; });
  char* end = nullptr;
  const unsigned long long size = std::strtoull(argv[2], &end, 10);
  if (allocator == std::end(kAllocators) || *end != '\0' || size % kAlignment != 0) return 2;
  return allocator->allocate(static_cast<std::size_t>(size)) ? 0 : 1;
}
