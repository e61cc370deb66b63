# The program's pledge(2) promises, proven on Linux: a build of the program whose
# promises reach a seccomp emulation of OpenBSD's pledge (seccomp_pledge.cpp, linked in
# place of the call that does nothing off OpenBSD), the emulation's own tests, and the
# end-to-end tests run again against that build, labelled `pledge`. Included by
# tests/CMakeLists.txt with the Linux-only tests.
#
# Left out where the emulation cannot run: under an emulator that runs the programs
# (qemu-user refuses seccomp filters), and with coverage counters, which are written to
# files at exit.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
  #include <linux/audit.h>
  #include <linux/filter.h>
  #include <linux/seccomp.h>
  #include <sys/prctl.h>
  #include <sys/syscall.h>
  #if !defined(__x86_64__) && !defined(__i386__)
  #error "no table of system calls for this architecture"
  #endif
  int main() { return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, SECCOMP_RET_KILL_PROCESS); }
]] POLYSUM_HAVE_SECCOMP_FILTERS)
if(NOT POLYSUM_HAVE_SECCOMP_FILTERS OR CMAKE_CROSSCOMPILING_EMULATOR OR POLYSUM_COVERAGE)
  return()
endif()

add_library(polysum_pledge_emulation STATIC pledge/seccomp_pledge.cpp)
target_include_directories(polysum_pledge_emulation PUBLIC ${PROJECT_SOURCE_DIR})

# The program as shipped, but for the final call: the emulation is linked in place of
# the library that holds the system's call.
add_executable(polysum_pledge_emulated ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(polysum_pledge_emulated PRIVATE polysum_core polysum_pledge_emulation)
polysum_link_runtime_statically(polysum_pledge_emulated)
# Named as the program is, since messages begin with the name it was started by.
set_target_properties(polysum_pledge_emulated PROPERTIES OUTPUT_NAME polysum
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/pledge)
if(POLYSUM_SANITIZERS MATCHES "address")
  target_sources(polysum_pledge_emulated PRIVATE pledge/no_leak_check.cpp)
endif()
add_dependencies(polysum_tests polysum_pledge_emulated)

add_executable(polysum_pledge_tests pledge/seccomp_pledge_test.cpp pledge/refused_pledge_test.cpp)
target_link_libraries(polysum_pledge_tests PRIVATE polysum_pledge_emulation polysum_test_support
                                                   GTest::gtest_main)
target_compile_definitions(polysum_pledge_tests PRIVATE
  POLYSUM_PLEDGE_EMULATED="$<TARGET_FILE:polysum_pledge_emulated>")
gtest_discover_tests(polysum_pledge_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS pledge)

# Suites that never start the program (unit tests, the install step's, which runs cmake,
# and the fault shim's own, which runs a probe) need no second run.
set(pledge_unit_suites CleanPath Digest DigestStream ExecutablePathTest FaultShimAllocations
    DocumentedNames
    FileList FileListTest FinalComponent HashNames HexDigest InArray InstallRule IsPrintable
    IsWhiteSpace KeccakInterleaved32 KeccakSpongeTest/* MatchName PathListSort PlanExpansion
    ProgramImage QuoteValue ShowsAsItIs StrHash StreamTrimmer Table/InstallRuleLeavesAlone
    Table/InstallRuleMoves Table/InstallRuleRelinks Table/ParseOptionsTest TrimWhiteSpace
    UsageText WorkingDirectoryTest WriteOutput)
list(TRANSFORM pledge_unit_suites APPEND ".*" OUTPUT_VARIABLE pledge_left_out)
# Left out, each for its reason. The fault shim, not the program, opens a file to append
# to, or a log to write each write's size in; the program's promises rightly allow
# neither.
list(APPEND pledge_left_out FaultTest.AFileThatGrowsAfterItsSizeWasTakenIsReadToItsEnd
     FaultTest.EachLineGoesOutInAWriteOfItsOwn
     FaultTest.LinesOfMoreThan8192BytesGoOutInAWriteOfTheirOwnToo)
list(JOIN pledge_left_out ":" pledge_left_out)
set(pledge_environment
    "POLYSUM_TEST_PROGRAM=$<TARGET_FILE:polysum_pledge_emulated>")
gtest_discover_tests(polysum_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_PREFIX "pledge."
                     TEST_FILTER "-LargeFile.*:${pledge_left_out}"
                     PROPERTIES LABELS pledge ENVIRONMENT "${pledge_environment}")
# The sparse 4 GiB file: labelled slow alone, since a second label does not pass through
# gtest_discover_tests intact (the list falls apart, taking the environment with it).
gtest_discover_tests(polysum_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_PREFIX "pledge."
                     TEST_FILTER "LargeFile.*"
                     PROPERTIES LABELS slow ENVIRONMENT "${pledge_environment}")
