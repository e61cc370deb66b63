# Line and branch coverage of the program's code (base/ digest/ install/ app/) under the
# tests, from gcc's --coverage counters. Only that code is instrumented, in the program
# and in the test programs that link it; the tests' own code and the shims are not.
find_program(POLYSUM_GCOVR gcovr REQUIRED)

target_compile_options(polysum_core PRIVATE --coverage)
target_link_options(polysum_core INTERFACE --coverage)
target_compile_options(polysum PRIVATE --coverage)

# Every build starts the counts afresh, as counts from objects since rebuilt would not
# merge. The count files are made beforehand and writable by all, so that the runs that
# drop root's privileges to another user add theirs instead of failing to write them.
add_custom_target(coverage-reset ALL
  COMMAND "${CMAKE_COMMAND}" -DPOLYSUM_COVERAGE_DIR=${PROJECT_BINARY_DIR}
          -P "${PROJECT_SOURCE_DIR}/cmake/ResetCoverage.cmake"
  COMMENT "Resetting the coverage counts"
  VERBATIM)
add_dependencies(coverage-reset polysum)

# The report: a table of lines per file, then one of branches. The branches the compiler
# adds for exceptions passing through calls, and those it finds unreachable, are left
# out: they are not branches of the code as written.
set(coverage_data "${PROJECT_BINARY_DIR}/coverage.json")
set(gcovr_report "${POLYSUM_GCOVR}" --add-tracefile "${coverage_data}" --root "${PROJECT_SOURCE_DIR}")
add_custom_target(coverage-report
  COMMAND "${POLYSUM_GCOVR}" --root "${PROJECT_SOURCE_DIR}" --filter "(base|digest|install|app)/"
          --exclude-throw-branches --exclude-unreachable-branches --json "${coverage_data}"
          "${PROJECT_BINARY_DIR}"
  COMMAND ${gcovr_report}
  COMMAND ${gcovr_report} --branches --print-summary
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  USES_TERMINAL
  VERBATIM)
