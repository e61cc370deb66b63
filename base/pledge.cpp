/*
 * Turns a refusal reported through errno by `SystemPledge` into an exception.
 */
#include "base/pledge.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/system_pledge.h"

namespace polysum {

void Pledge(const char* promises) {
  if (SystemPledge(promises) == 0) return;
  // Saved first, because building the message allocates and may change errno.
  const int error = errno;
  throw std::runtime_error(std::string("cannot pledge \"") + promises +
                           "\": " + std::strerror(error));
}

}  // namespace polysum
