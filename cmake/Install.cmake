# `cmake --install` puts the program in bin/, makes the nine tool names beside it by
# running the installed program's own -install, and adds the manual page. DESTDIR is
# honoured throughout; installing again, also over an older installation, succeeds.
include(GNUInstallDirs)

# The tool names, read from the one table in the source so that this list cannot drift.
file(STRINGS "${PROJECT_SOURCE_DIR}/digest/hash_names.h" polysum_table_rows
     REGEX "^ *{\"[^\"]+\", \"")
set(polysum_tool_names)
foreach(row IN LISTS polysum_table_rows)
  string(REGEX MATCH "{\"([^\"]+)\"" unused "${row}")
  list(APPEND polysum_tool_names "${CMAKE_MATCH_1}")
endforeach()
if(NOT polysum_tool_names)
  message(FATAL_ERROR "No tool names found in digest/hash_names.h")
endif()

install(CODE "
  set(POLYSUM_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(POLYSUM_TOOL_NAMES [[${polysum_tool_names}]])
  set(POLYSUM_BUILT_PROGRAM [[$<TARGET_FILE:polysum>]])
  set(POLYSUM_PROGRAM_NAME [[$<TARGET_FILE_NAME:polysum>]])
  include([[${PROJECT_SOURCE_DIR}/cmake/InstallToolNames.cmake]])
  polysum_unlink_outdated_tool_names()
")
install(TARGETS polysum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "polysum_link_tool_names()")
install(FILES docs/polysum.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
