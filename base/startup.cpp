#include "base/startup.h"

#include <utility>

namespace polysum {
namespace {

// Never destroyed: the facts serve until the process ends, and a destructor would have to
// be registered with the C library at every start.
StartupFacts& MutableStartup() {
  static auto* const facts = new StartupFacts;
  return *facts;
}

}  // namespace

void RecordStartup(StartupFacts facts) {
  MutableStartup() = std::move(facts);
}

const StartupFacts& Startup() {
  return MutableStartup();
}

}  // namespace polysum
