#include "base/system_pledge.h"

namespace polysum {

// Systems other than OpenBSD have no pledge(2); the program runs unrestricted there.
int SystemPledge(const char* /*promises*/) {
  return 0;
}

}  // namespace polysum
