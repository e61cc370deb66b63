# Reads digest/tool_table.txt, the one list of tool names, into POLYSUM_TOOL_NAMES and
# writes the rows of the program's table as generated/digest/tool_table.inc.
set(polysum_tool_table "${PROJECT_SOURCE_DIR}/digest/tool_table.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${polysum_tool_table}")
file(STRINGS "${polysum_tool_table}" polysum_tool_rows REGEX "^[^#]")

set(POLYSUM_TOOL_NAMES)
set(polysum_table_rows)
foreach(row IN LISTS polysum_tool_rows)
  if(NOT row MATCHES "^([a-z0-9]+) +([A-Z][A-Za-z0-9_]*) +([0-9]+) *$")
    message(FATAL_ERROR "${polysum_tool_table}: not a row: '${row}'")
  endif()
  list(APPEND POLYSUM_TOOL_NAMES "${CMAKE_MATCH_1}")
  string(APPEND polysum_table_rows
         "    {\"${CMAKE_MATCH_1}\", Algorithm::k${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}},\n")
endforeach()
list(LENGTH POLYSUM_TOOL_NAMES POLYSUM_TOOL_COUNT)

set(POLYSUM_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${POLYSUM_GENERATED_DIR}/digest/tool_table.inc" CONTENT
"// Made by the build from digest/tool_table.txt; edit that file instead.
@polysum_table_rows@")
