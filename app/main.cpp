/*
 * Runs the program and turns an exception that escapes it into a failure message and exit status
 * 1.
 */
#include <exception>
#include <new>

#include "app/dispatch.h"
#include "base/messages.h"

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
