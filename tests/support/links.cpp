/*
 * Compares what lstat reports for two paths; one that it cannot examine, such as a missing file,
 * gives false.
 */
#include "tests/support/links.h"

#include <sys/stat.h>

namespace polysum::test {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return lstat(a.c_str(), &first) == 0 && lstat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace polysum::test
