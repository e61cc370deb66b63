# Configures the OpenBSD i386 cross build against a stub system root made here, and shows
# that the program's promises reach OpenBSD's own pledge(2), and that clang's OpenBSD
# driver, given the program's link command, hands the linker no shared library but libc
# and libpthread, and no archive but the C++ and compiler runtimes: no crypto library. Run
# by ctest with SOURCE_DIR, WORK_DIR and CLANGXX set; prints "SKIPPED:" where clang cannot
# target OpenBSD.
cmake_minimum_required(VERSION 3.25)
set(target i386-unknown-openbsd7.7)

if(NOT CLANGXX)
  message("SKIPPED: no clang++")
  return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/probe.cpp" "int probe() { return 0; }\n")
execute_process(COMMAND "${CLANGXX}" --target=${target} -c probe.cpp -o probe.o
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message("SKIPPED: ${CLANGXX} cannot compile for ${target}")
  return()
endif()

# The stub root: empty archives where the build looks for libraries. It has no libcrypto,
# which the program must not need.
set(root "${WORK_DIR}/root")
foreach(archive IN ITEMS c c++ c++abi m pthread compiler_rt)
  file(WRITE "${root}/usr/lib/lib${archive}.a" "!<arch>\n")
endforeach()
# pledge(2) as OpenBSD 7.7's <unistd.h> declares it, for the one file that calls it.
file(WRITE "${root}/usr/include/unistd.h"
     "#ifdef __cplusplus\nextern \"C\" {\n#endif\n"
     "int pledge(const char *, const char *);\n"
     "#ifdef __cplusplus\n}\n#endif\n")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -G Ninja -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
          "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/openbsd-i386.cmake"
          "-DOPENBSD_SYSROOT=${root}" "-DCMAKE_CXX_COMPILER=${CLANGXX}"
          -DPOLYSUM_BUILD_TESTS=OFF -DPOLYSUM_BUILD_BENCHMARKS=OFF
  RESULT_VARIABLE status OUTPUT_VARIABLE configure_log ERROR_VARIABLE configure_log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The cross build does not configure:\n${configure_log}")
endif()

execute_process(COMMAND ninja -t commands polysum WORKING_DIRECTORY "${WORK_DIR}/build"
                RESULT_VARIABLE status OUTPUT_VARIABLE commands)
string(REGEX MATCH "[^\n]* -o polysum [^\n]*" link "${commands}")
if(NOT status EQUAL 0 OR NOT link)
  message(FATAL_ERROR "No link command for polysum in:\n${commands}")
endif()
# Every digest is the program's own there too.
foreach(source IN ITEMS keccak_digests keccak_lanes64 merkle_damgard_digests md5 sha1 sha256
                        sha512)
  if(NOT commands MATCHES " -c [^\n]*/digest/${source}\\.cpp")
    message(FATAL_ERROR "digest/${source}.cpp is not compiled in:\n${commands}")
  endif()
endforeach()

# The program's promises reach OpenBSD's own pledge(2): the build compiles the file that
# calls it, which compiles against the system's declaration and calls it, and nothing of
# the do-nothing stand-in or of the tests' emulation.
string(REGEX MATCH "[^\n]* -c [^\n]*/base/system_pledge_openbsd\\.cpp" pledge_compile
       "${commands}")
if(NOT pledge_compile)
  message(FATAL_ERROR "base/system_pledge_openbsd.cpp is not compiled in:\n${commands}")
endif()
if(commands MATCHES "system_pledge_none|seccomp|tests/pledge")
  message(FATAL_ERROR "The shipped build takes a stand-in for pledge(2):\n${commands}")
endif()
string(REGEX REPLACE " -MD -MT [^ ]+ -MF [^ ]+" "" pledge_compile "${pledge_compile}")
string(REGEX REPLACE " -o [^ ]+ -c " " -Werror -S -o pledge.s -c " pledge_compile
       "${pledge_compile}")
execute_process(COMMAND sh -c "${pledge_compile}" WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE status ERROR_VARIABLE compile_log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The call to pledge(2) does not compile:\n${pledge_compile}\n${compile_log}")
endif()
file(READ "${WORK_DIR}/pledge.s" pledge_assembly)
if(NOT pledge_assembly MATCHES "call[l]?[ \t]+pledge")
  message(FATAL_ERROR "base/system_pledge_openbsd.cpp calls no pledge:\n${pledge_assembly}")
endif()
message("pledge(2): ${pledge_compile}")
# The link command as ninja would run it, with -### after the compiler: the driver prints
# the linker's command instead of running it. It wants the objects and archives to exist;
# they are not built, since the stub root has no headers, so empty ones stand in.
separate_arguments(link_arguments UNIX_COMMAND "${link}")
foreach(argument IN LISTS link_arguments)
  if(argument MATCHES "\\.(o|a)$" AND NOT IS_ABSOLUTE "${argument}")
    file(TOUCH "${WORK_DIR}/build/${argument}")
  endif()
endforeach()
string(REPLACE "${CLANGXX} " "${CLANGXX} -### " dry_link "${link}")
execute_process(COMMAND sh -c "${dry_link}" WORKING_DIRECTORY "${WORK_DIR}/build"
                RESULT_VARIABLE status ERROR_VARIABLE driver)
string(REGEX MATCH "\n *\"[^\n]*ld[^\n]*\" \"-o\" \"polysum\"[^\n]*" linker "${driver}")
if(NOT status EQUAL 0 OR driver MATCHES "error:" OR NOT linker)
  message(FATAL_ERROR "No linker command from the driver for:\n${dry_link}\n${driver}")
endif()
string(STRIP "${linker}" linker)
message("The linker's command:\n${linker}")

# Every -l is shared unless -Bstatic (or -static) is in force; named files ending in .so
# are shared in any case.
separate_arguments(arguments UNIX_COMMAND "${linker}")
set(mode shared)
set(shared)
set(static)
set(after)
foreach(argument IN LISTS arguments)
  set(previous "${after}")
  set(after "${argument}")
  if(previous STREQUAL "-dynamic-linker")
    continue()  # the run-time loader itself, not a library
  elseif(argument STREQUAL "-Bstatic" OR argument STREQUAL "-static")
    set(mode static)
  elseif(argument STREQUAL "-Bdynamic")
    set(mode shared)
  elseif(argument MATCHES "^-l(.+)$")
    list(APPEND ${mode} "${CMAKE_MATCH_1}")
  elseif(argument MATCHES "\\.so(\\.[0-9.]+)?$")
    list(APPEND shared "${argument}")
  endif()
endforeach()
set(unexpected ${shared})
list(REMOVE_ITEM unexpected c pthread)
if(unexpected)
  message(FATAL_ERROR "Linked as shared libraries: ${unexpected}")
endif()
foreach(runtime IN ITEMS c++ c++abi)
  if(NOT runtime IN_LIST static)
    message(FATAL_ERROR "${runtime} is not linked from its archive")
  endif()
endforeach()
set(unexpected ${static})
list(REMOVE_ITEM unexpected c++ c++abi m compiler_rt)
if(unexpected OR linker MATCHES "crypto")
  message(FATAL_ERROR "Linked from archives beyond the runtimes: ${unexpected}\n${linker}")
endif()
message("Shared: ${shared}; from archives: ${static}")
