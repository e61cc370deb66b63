#include <cstdlib>
#include <exception>
#include <new>

#include "app/dispatch.h"
#include "base/messages.h"

#if defined(__GLIBCXX__)
// libstdc++'s default handler for an exception that nothing catches names the exception's
// type through its demangler: some 60 KB of code and 200 pointers that the loader relocates
// at every start. main catches everything, so only a fault of the program itself can end
// there, and ending as abort(3) does is enough. Defined here, the library's own handler is
// not linked.
namespace __gnu_cxx {  // NOLINT(bugprone-reserved-identifier): replaces the library's own
void __verbose_terminate_handler() {  // NOLINT(bugprone-reserved-identifier)
  std::abort();
}
}  // namespace __gnu_cxx
#endif

int main(int argc, char** argv) {
  try {
    return polysum::Main(argc, argv);
  } catch (const std::bad_alloc&) {
    polysum::ReportFailure("out of memory");
  } catch (const std::exception& error) {
    polysum::ReportFailure(error.what());
  } catch (...) {
    polysum::ReportFailure("unexpected failure");
  }
  return 1;
}
