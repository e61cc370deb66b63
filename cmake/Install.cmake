# `cmake --install` puts the program in bin/, links the nine tool names to it beside it,
# and adds the manual page. DESTDIR is honoured throughout; installing again, also over an
# older installation, succeeds. Nothing built here is run, so a cross-built program
# installs and packages like a native one.
include(GNUInstallDirs)

# The manual page carries the project's version.
set(POLYSUM_MAN_PAGE "${POLYSUM_GENERATED_DIR}/docs/polysum.1")
configure_file(docs/polysum.1.in "${POLYSUM_MAN_PAGE}" @ONLY)

install(CODE "
  set(POLYSUM_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(POLYSUM_TOOL_NAMES [[${POLYSUM_TOOL_NAMES}]])
  set(POLYSUM_PROGRAM_NAME [[$<TARGET_FILE_NAME:polysum>]])
  include([[${PROJECT_SOURCE_DIR}/cmake/InstallToolNames.cmake]])
  polysum_note_tool_names_of_replaced_program()
")
install(TARGETS polysum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "polysum_link_tool_names()")
install(FILES "${POLYSUM_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
