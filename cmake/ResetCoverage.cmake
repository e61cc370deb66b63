# Run as a script with POLYSUM_COVERAGE_DIR set to a coverage build: drops the counts of
# earlier runs and leaves an empty count file, writable by every user, beside each
# object's notes. The counting code fills an empty file as a new one.
file(GLOB_RECURSE old_counts "${POLYSUM_COVERAGE_DIR}/*.gcda")
if(old_counts)
  file(REMOVE ${old_counts})
endif()
file(GLOB_RECURSE notes "${POLYSUM_COVERAGE_DIR}/*.gcno")
foreach(note IN LISTS notes)
  string(REGEX REPLACE "\\.gcno$" ".gcda" counts "${note}")
  file(TOUCH "${counts}")
  file(CHMOD "${counts}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE
                                     WORLD_READ WORLD_WRITE)
endforeach()
