// Stands in for a module that a hostile environment asks the crypto library to load: if
// it is ever loaded, it leaves a file behind at POLYSUM_MARKER_FILE.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMarker() {
  const char* marker = std::getenv("POLYSUM_MARKER_FILE");
  if (marker == nullptr) return;
  const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

}  // namespace
