#include "app/promises.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/system_pledge.h"

namespace polysum {
namespace {

struct StagePromises {
  RunStage stage;
  const char* promises;
};

// On OpenBSD "stdio" covers calls on open descriptors (read, write, fstat, lseek, fcntl,
// close), memory, signals and exit; "rpath" opening for reading, status and access by
// path, listing folders and getcwd; "cpath" making and removing names (link, unlink).
constexpr std::array kStagePromises{
    // What any mode below may still need, since the options are not parsed yet.
    StagePromises{RunStage::kStart, "stdio rpath cpath"},
    // The usage text, an option error or the banner, written to descriptors 2 or 1.
    StagePromises{RunStage::kMessagesOnly, "stdio"},
    // stat of the PATH entries and the directory; the program opened for reading; getcwd
    // for a relative directory; link.
    StagePromises{RunStage::kInstall, "stdio rpath cpath"},
    // stat and lstat of the operands, folders opened and listed, files opened for
    // reading.
    StagePromises{RunStage::kFileDigests, "stdio rpath"},
    // Descriptor 0 read, 1 written (2 on a read error). The digest has started already.
    StagePromises{RunStage::kStandardInput, "stdio"},
};

constexpr bool InStageOrder() {
  for (std::size_t i = 0; i < kStagePromises.size(); ++i) {
    if (kStagePromises.at(i).stage != static_cast<RunStage>(i)) return false;
  }
  return true;
}
static_assert(InStageOrder(), "one row per stage, in the order of RunStage");

}  // namespace

void PledgeFrom(RunStage stage) {
  const char* promises = kStagePromises.at(static_cast<std::size_t>(stage)).promises;
  if (SystemPledge(promises) == 0) return;
  const int error = errno;
  throw std::runtime_error(std::string("cannot pledge \"") + promises +
                           "\": " + std::strerror(error));
}

}  // namespace polysum
