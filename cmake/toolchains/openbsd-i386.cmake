# Cross-builds for OpenBSD 7.7 on 32-bit x86 with clang, against a copy of an OpenBSD
# system's /usr (its headers, and the libraries in /usr/lib: libc, libc++, libc++abi ...):
#   cmake -G Ninja -B build/openbsd-i386 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/openbsd-i386.cmake -DOPENBSD_SYSROOT=/path/to/root
# The libraries are OpenBSD's own; nothing of the host's is searched.
set(CMAKE_SYSTEM_NAME OpenBSD)
set(CMAKE_SYSTEM_VERSION 7.7)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(OPENBSD_SYSROOT "$ENV{OPENBSD_SYSROOT}" CACHE PATH "Root of an OpenBSD 7.7 i386 system")
if(NOT OPENBSD_SYSROOT)
  message(FATAL_ERROR "Set OPENBSD_SYSROOT (a variable or in the environment) to the root of "
                      "an OpenBSD 7.7 i386 system")
endif()
# try_compile runs in projects of its own, which see only what is passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OPENBSD_SYSROOT)
set(CMAKE_SYSROOT "${OPENBSD_SYSROOT}")

set(POLYSUM_OPENBSD_TARGET i386-unknown-openbsd7.7)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${POLYSUM_OPENBSD_TARGET})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${POLYSUM_OPENBSD_TARGET})
# OpenBSD's base system links with lld; the host's own linker knows only the host's format.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld")
# Checks compile without linking, so that they need neither start files nor libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
