# `cmake --install` puts the program in bin/, makes the nine tool names beside it by
# running the installed program's own -install, and adds the manual page. DESTDIR is
# honoured throughout; installing again, also over an older installation, succeeds.
include(GNUInstallDirs)

install(CODE "
  set(POLYSUM_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(POLYSUM_TOOL_NAMES [[${POLYSUM_TOOL_NAMES}]])
  set(POLYSUM_BUILT_PROGRAM [[$<TARGET_FILE:polysum>]])
  set(POLYSUM_PROGRAM_NAME [[$<TARGET_FILE_NAME:polysum>]])
  set(POLYSUM_EMULATOR [[${CMAKE_CROSSCOMPILING_EMULATOR}]])
  include([[${PROJECT_SOURCE_DIR}/cmake/InstallToolNames.cmake]])
  polysum_unlink_outdated_tool_names()
")
install(TARGETS polysum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "polysum_link_tool_names()")
install(FILES docs/polysum.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
