#include <unistd.h>

#include "base/system_pledge.h"

namespace polysum {

int SystemPledge(const char* promises) {
  // No execpromises: this program executes nothing, so they need not change.
  return ::pledge(promises, nullptr);
}

}  // namespace polysum
