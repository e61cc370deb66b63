# A Debian package made by CPack from the install rules above, so that it holds what
# `cmake --install` puts in place: the program, its nine names and the manual page.
# Build it with `cpack --preset default` after building the default preset.
#
# It installs under /opt/polysum, not /usr: several tool names are files of the essential
# coreutils package in /usr/bin, which dpkg refuses to overwrite, and taking them over
# would change what those commands print for every script on the system. A distributor
# whose system has no such files can set POLYSUM_PACKAGE_PREFIX=/usr.
set(POLYSUM_PACKAGE_PREFIX "/opt/polysum" CACHE PATH
    "Where the Debian package installs polysum; bin/ and share/man/ go below it")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX "${POLYSUM_PACKAGE_PREFIX}")
set(CPACK_PACKAGE_CONTACT "${POLYSUM_CONTACT_EMAIL}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "polysum <${POLYSUM_CONTACT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${POLYSUM_CONTACT_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary, the project's description, on the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One program that acts as MD5, SHA-1, SHA-2 and SHA-3 digest tools, chosen by
the name it is run under. It digests the files that its operands match as
patterns, or all of standard input with the white space at both ends removed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are those of the binary itself, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package is for the machine the program was built for; CPack would otherwise ask
# dpkg, which names the build machine's architecture.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# The nine names stay hard links of one file in the package too.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageHardLinks.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageHardLinks.cmake")
include(CPack)
