# `cmake --install` puts the program in bin/, links every tool name to it (beside it, or
# apart for the names that coreutils has too, see below), and adds the manual page, with a
# page of its own for each name that is the program beside it. DESTDIR is honoured
# throughout; installing again, also over an older installation, succeeds. Nothing built
# here is run, so a cross-built program installs and packages like a native one.
include(GNUInstallDirs)

# The manual page carries the project's version and the tool table's names (cmake/ToolTable.cmake).
set(POLYSUM_MAN_PAGE "${POLYSUM_GENERATED_DIR}/docs/polysum.1")
configure_file(docs/polysum.1.in "${POLYSUM_MAN_PAGE}" @ONLY)

# The names that coreutils has too (POLYSUM_COREUTILS_TOOL_NAMES, from the tool table) go
# to a directory of their own, lib/polysum below the prefix, as in the Debian package: in
# bin/ they would come before the system's own tools on PATH (/usr/local/bin precedes
# /usr/bin), and they do not behave as those do. Put that directory first in PATH to use
# them. Configured empty, every name goes beside the program.
# `cmake -DPOLYSUM_COREUTILS_NAMES_DIR=DIR -P cmake_install.cmake` picks the directory at
# install time instead.
set(POLYSUM_DEFAULT_COREUTILS_NAMES_DIR "lib/polysum")
set(POLYSUM_COREUTILS_NAMES_DIR "${POLYSUM_DEFAULT_COREUTILS_NAMES_DIR}" CACHE STRING
    "Directory of the tool names that coreutils has too, below the prefix; empty: beside the program")

install(CODE "
  set(POLYSUM_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(POLYSUM_TOOL_NAMES [[${POLYSUM_TOOL_NAMES}]])
  set(POLYSUM_PROGRAM_NAME [[$<TARGET_FILE_NAME:polysum>]])
  set(POLYSUM_COREUTILS_TOOL_NAMES [[${POLYSUM_COREUTILS_TOOL_NAMES}]])
  set(POLYSUM_KNOWN_COREUTILS_NAMES_DIRS
      [[${POLYSUM_DEFAULT_COREUTILS_NAMES_DIR};${POLYSUM_COREUTILS_NAMES_DIR}]])
  set(POLYSUM_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
  if(NOT DEFINED POLYSUM_COREUTILS_NAMES_DIR)
    set(POLYSUM_COREUTILS_NAMES_DIR [[${POLYSUM_COREUTILS_NAMES_DIR}]])
  endif()
  include([[${PROJECT_SOURCE_DIR}/cmake/InstallToolNames.cmake]])
  # Copying the program may put a new file in place of the installed one: the names still
  # linked to that are told by its identity, to be linked afresh or removed where a name
  # no longer belongs.
  polysum_program_identity(POLYSUM_REPLACED_IDENTITY)
")
install(TARGETS polysum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "polysum_link_tool_names()\npolysum_remove_moved_tool_names()")
install(FILES "${POLYSUM_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(CODE "polysum_link_manual_pages()")
