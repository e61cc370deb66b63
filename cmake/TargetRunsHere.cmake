# A cross build's programs (the tests, and the program they run) are run by the host
# itself when its kernel can run them, as a 64-bit x86 Linux kernel runs 32-bit x86
# programs, and through POLYSUM_EMULATOR otherwise. A native run is faster and runs what
# an emulator cannot (seccomp filters, for the pledge emulation's suite).
set(POLYSUM_EMULATOR "" CACHE FILEPATH
    "Runs the cross build's programs where the host cannot, e.g. /usr/bin/qemu-i386")
option(POLYSUM_FORCE_EMULATOR "Run the cross build's programs through POLYSUM_EMULATOR always" OFF)

if(NOT CMAKE_CROSSCOMPILING OR NOT POLYSUM_EMULATOR)
  return()
endif()

set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/target_runs_here)
file(WRITE ${probe_dir}/probe.cpp "int main() { return 0; }\n")
try_compile(probe_built ${probe_dir}/build SOURCES ${probe_dir}/probe.cpp
            COPY_FILE ${probe_dir}/probe)
set(probe_status "not built")
if(probe_built)
  execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE probe_status
                  OUTPUT_QUIET ERROR_QUIET)
endif()

if(POLYSUM_FORCE_EMULATOR OR NOT probe_status STREQUAL "0")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${POLYSUM_EMULATOR})
  message(STATUS "The build's programs run through ${POLYSUM_EMULATOR}"
                 " (the host ran a probe: ${probe_status}; forced: ${POLYSUM_FORCE_EMULATOR})")
else()
  # Also over an emulator left in the cache by an older configuration.
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  message(STATUS "The build's programs run natively: the host runs them")
endif()
