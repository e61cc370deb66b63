/*
 * Holds the start-up facts in a function-local static, built on first use, so even an early reader
 * gets valid defaults.
 */
#include "base/startup.h"

#include <utility>

namespace polysum {
namespace {

StartupFacts& MutableStartup() {
  static StartupFacts facts;
  return facts;
}

}  // namespace

void RecordStartup(StartupFacts facts) {
  MutableStartup() = std::move(facts);
}

const StartupFacts& Startup() {
  return MutableStartup();
}

}  // namespace polysum
