// Linked into the emulated program in builds with AddressSanitizer: its leak check at exit
// stops the process's threads through ptrace, which no promise allows. The plain program
// keeps the check.

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the sanitizer's name
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
