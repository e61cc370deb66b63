#pragma once

#include <string>

namespace polysum::test {

/// `image`, a program of this build's word size, with one byte changed in the middle of
/// its first segment of code; unchanged, with a test failure, when it has none.
std::string WithOneByteOfCodeChanged(std::string image);

/// The dynamic loader that `image`, a program of this build's word size, names to load
/// it; empty for a program that names none.
std::string Interpreter(const std::string& image);

}  // namespace polysum::test
