# Runs the digest tests, and the program that they run, on an older CPU model of qemu-user,
# one without the extensions that the digests' CPU forms use, so that the forms chosen
# there are the ones a CPU without them runs. Run by ctest with QEMU (empty where qemu-user
# is not installed), CPU, TESTS (the test program), PROGRAM, FILTER (the tests' GoogleTest
# filter) and WORK_DIR set; prints "SKIPPED:" without QEMU.
cmake_minimum_required(VERSION 3.25)

if(NOT QEMU)
  message("SKIPPED: no qemu-user for this build's instruction set")
  return()
endif()

# The tests run the program through this, as they run an installed one.
file(MAKE_DIRECTORY "${WORK_DIR}")
set(program_on_model "${WORK_DIR}/polysum-on-${CPU}")
file(WRITE "${program_on_model}" "#!/bin/sh\nexec '${QEMU}' -cpu '${CPU}' '${PROGRAM}' \"$@\"\n")
file(CHMOD "${program_on_model}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "POLYSUM_TEST_PROGRAM=${program_on_model}"
          "${QEMU}" -cpu "${CPU}" "${TESTS}" "--gtest_filter=${FILTER}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The tests on the ${CPU} model ended with ${status}")
endif()
# A filter that matches no test would pass with nothing run.
if(NOT output MATCHES "\\[  PASSED  \\] [1-9]")
  message(FATAL_ERROR "No test ran on the ${CPU} model")
endif()
