#pragma once

// The CPU forms of the compression functions on x86, each defined in a digest/*_x86.cpp
// that the build compiles for x86 alone. Each runs only where the CPU has the extensions
// its entry in the form lists names.

#include <cstddef>
#include <cstdint>

namespace polysum {

/// SHA-1 and SHA-256 through the SHA instructions (32- and 64-bit x86).
void Sha1BlocksSha(std::uint32_t* state, const unsigned char* blocks, std::size_t count);
void Sha256BlocksSha(std::uint32_t* state, const unsigned char* blocks, std::size_t count);

/// SHA-512 with its 64-bit arithmetic in SSE2 registers (32-bit x86).
void Sha512BlocksSse2(std::uint64_t* state, const unsigned char* blocks, std::size_t count);

/// Scalar rounds beside a message schedule computed in vector registers (x86_64): SHA-512
/// with AVX2 and with AVX-512VL, SHA-256 with AVX2 for CPUs without the SHA instructions.
void Sha512BlocksAvx2(std::uint64_t* state, const unsigned char* blocks, std::size_t count);
void Sha512BlocksAvx512(std::uint64_t* state, const unsigned char* blocks, std::size_t count);
void Sha256BlocksAvx2(std::uint32_t* state, const unsigned char* blocks, std::size_t count);

}  // namespace polysum
