#include <unistd.h>

#include <exception>
#include <new>
#include <string>

#include "app/dispatch.h"
#include "base/io.h"

int main(int argc, char** argv) {
  try {
    return polysum::Main(argc, argv);
  } catch (const std::bad_alloc&) {
    polysum::WriteAll(STDERR_FILENO, "polysum: out of memory\n");
  } catch (const std::exception& error) {
    polysum::WriteAll(STDERR_FILENO, std::string("polysum: ") + error.what() + "\n");
  } catch (...) {
    polysum::WriteAll(STDERR_FILENO, "polysum: unexpected failure\n");
  }
  return 1;
}
