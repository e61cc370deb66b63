# Run by CPack before and after it makes the Debian package (CPACK_PRE_BUILD_SCRIPTS and
# CPACK_POST_BUILD_SCRIPTS). CPack's own archive writer stores every hard link as a full
# copy of its file, which would put the program into the package ten times. So before
# CPack packs the staged tree, a twin of the tree is made of hard links; afterwards the
# package is built again from the twin with dpkg-deb, which stores each further name of a
# file as a link, under CPack's control files with the installed size counted anew.
cmake_policy(VERSION 3.25)

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(polysum_twin "${CPACK_TOPLEVEL_DIRECTORY}/polysum-linked-tree")

if(NOT CPACK_PACKAGE_FILES)
  # Before packing: the staged tree holds exactly what the install rules put there.
  file(REMOVE_RECURSE "${polysum_twin}")
  execute_process(COMMAND cp -al -- "${CPACK_TEMPORARY_DIRECTORY}" "${polysum_twin}"
                  COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE_RECURSE "${polysum_twin}/DEBIAN")
  execute_process(COMMAND dpkg-deb --control "${package}" "${polysum_twin}/DEBIAN"
                  COMMAND_ERROR_IS_FATAL ANY)
  # CPack counted every name in full; du counts a file once, however many names it has.
  execute_process(COMMAND du -sk --exclude=./DEBIAN .
                  WORKING_DIRECTORY "${polysum_twin}"
                  OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "^[0-9]+" kib "${usage}")
  file(READ "${polysum_twin}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control
         "${control}")
  file(WRITE "${polysum_twin}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${polysum_twin}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE_RECURSE "${polysum_twin}")
