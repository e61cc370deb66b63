# The C++ runtime is linked into the program: resolving its symbols at every start costs
# far more than the digest itself for small inputs, and it leaves only the system's C and
# thread libraries to load.
#
# clang's OpenBSD driver ignores -static-libstdc++ and -static-libgcc and always hands the
# linker libc++, libc++abi, libpthread and libm to link dynamically, so there the default
# libraries are dropped and named again: the C++ runtime, libm and the compiler's builtins
# from their archives, libc and libpthread shared. The whole program is not made static,
# since OpenBSD keeps its system calls stable only through the shared libc.
function(polysum_link_runtime_statically target)
  if(CMAKE_SYSTEM_NAME STREQUAL "OpenBSD")
    target_link_options(${target} PRIVATE -nodefaultlibs)
    target_link_libraries(${target} PRIVATE -Wl,-Bstatic c++ c++abi m compiler_rt
                                            -Wl,-Bdynamic pthread c)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
