# Reads digest/tool_table.txt, the one list of tool names, into POLYSUM_TOOL_NAMES and
# POLYSUM_COREUTILS_TOOL_NAMES (those that coreutils has too), writes the program's table
# rows and `Algorithm` enumerators as generated/digest/tool_table.inc and
# generated/digest/algorithms.inc, and sets the manual's parts that list the tools
# (POLYSUM_MAN_*, filled into docs/polysum.1.in).
set(polysum_tool_table "${PROJECT_SOURCE_DIR}/digest/tool_table.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${polysum_tool_table}")
file(STRINGS "${polysum_tool_table}" polysum_tool_rows REGEX "^[^#]")

# The names as the manual's running text shows them: bold, each followed by `suffix`,
# between commas, the last two joined by `last_separator`.
function(polysum_man_names out suffix last_separator)
  set(text "")
  list(LENGTH ARGN count)
  set(index 0)
  foreach(name IN LISTS ARGN)
    math(EXPR index "${index} + 1")
    if(index EQUAL count AND count GREATER 1)
      string(APPEND text "${last_separator}")
    elseif(index GREATER 1)
      string(APPEND text ", ")
    endif()
    string(APPEND text "\\fB${name}\\fR${suffix}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(POLYSUM_TOOL_NAMES)
set(POLYSUM_COREUTILS_TOOL_NAMES)
set(polysum_own_tool_names)
set(polysum_tool_table_rows)
set(polysum_algorithms_rows)
set(POLYSUM_MAN_TOOL_NAMES)
set(polysum_man_tag_width " 12")
foreach(row IN LISTS polysum_tool_rows)
  if(NOT row MATCHES "^([a-z0-9]+) +([A-Z][A-Za-z0-9_]*) +([A-Z][A-Z0-9-]*) +([0-9]+) +(yes|no) +([^ ].*[^ ]|[^ ]) *$")
    message(FATAL_ERROR "${polysum_tool_table}: not a row: '${row}'")
  endif()
  list(APPEND POLYSUM_TOOL_NAMES "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_5 STREQUAL "yes")
    list(APPEND POLYSUM_COREUTILS_TOOL_NAMES "${CMAKE_MATCH_1}")
  else()
    list(APPEND polysum_own_tool_names "${CMAKE_MATCH_1}")
  endif()
  string(APPEND polysum_tool_table_rows
         "    {\"${CMAKE_MATCH_1}\", Algorithm::k${CMAKE_MATCH_2}, ${CMAKE_MATCH_4}},\n")
  string(APPEND polysum_algorithms_rows "  k${CMAKE_MATCH_2},\n")
  # The manual gives the length in hexadecimal digits, as the program prints it.
  math(EXPR hex_digits "2 * ${CMAKE_MATCH_4}")
  string(APPEND POLYSUM_MAN_TOOL_NAMES
         ".TP${polysum_man_tag_width}\n.B ${CMAKE_MATCH_1}\n"
         "${CMAKE_MATCH_3} (${CMAKE_MATCH_6}), ${hex_digits}.\n")
  set(polysum_man_tag_width "")
endforeach()
list(LENGTH POLYSUM_TOOL_NAMES POLYSUM_TOOL_COUNT)
string(STRIP "${POLYSUM_MAN_TOOL_NAMES}" POLYSUM_MAN_TOOL_NAMES)
polysum_man_names(POLYSUM_MAN_NAMES_BESIDE "" " and " ${polysum_own_tool_names})
polysum_man_names(POLYSUM_MAN_NAMES_APART "" " and " ${POLYSUM_COREUTILS_TOOL_NAMES})
polysum_man_names(POLYSUM_MAN_COREUTILS_PAGES "(1)" ", " ${POLYSUM_COREUTILS_TOOL_NAMES})

set(POLYSUM_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
foreach(part IN ITEMS tool_table algorithms)
  file(CONFIGURE OUTPUT "${POLYSUM_GENERATED_DIR}/digest/${part}.inc" CONTENT
"// Made by the build from digest/tool_table.txt; edit that file instead.
@polysum_${part}_rows@")
endforeach()
