# Reads digest/tool_table.txt, the one list of tool names, into POLYSUM_TOOL_NAMES and
# POLYSUM_COREUTILS_TOOL_NAMES (those that coreutils has too), and writes the program's
# table rows and `Algorithm` enumerators as generated/digest/tool_table.inc and
# generated/digest/algorithms.inc.
set(polysum_tool_table "${PROJECT_SOURCE_DIR}/digest/tool_table.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${polysum_tool_table}")
file(STRINGS "${polysum_tool_table}" polysum_tool_rows REGEX "^[^#]")

set(POLYSUM_TOOL_NAMES)
set(POLYSUM_COREUTILS_TOOL_NAMES)
set(polysum_tool_table_rows)
set(polysum_algorithms_rows)
foreach(row IN LISTS polysum_tool_rows)
  if(NOT row MATCHES "^([a-z0-9]+) +([A-Z][A-Za-z0-9_]*) +([0-9]+) +(yes|no) *$")
    message(FATAL_ERROR "${polysum_tool_table}: not a row: '${row}'")
  endif()
  list(APPEND POLYSUM_TOOL_NAMES "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_4 STREQUAL "yes")
    list(APPEND POLYSUM_COREUTILS_TOOL_NAMES "${CMAKE_MATCH_1}")
  endif()
  string(APPEND polysum_tool_table_rows
         "    {\"${CMAKE_MATCH_1}\", Algorithm::k${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}},\n")
  string(APPEND polysum_algorithms_rows "  k${CMAKE_MATCH_2},\n")
endforeach()
list(LENGTH POLYSUM_TOOL_NAMES POLYSUM_TOOL_COUNT)

set(POLYSUM_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
foreach(part IN ITEMS tool_table algorithms)
  file(CONFIGURE OUTPUT "${POLYSUM_GENERATED_DIR}/digest/${part}.inc" CONTENT
"// Made by the build from digest/tool_table.txt; edit that file instead.
@polysum_${part}_rows@")
endforeach()
