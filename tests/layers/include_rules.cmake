# The include check that every game library's build runs, held to cases
# built in a scratch tree.
add_test(NAME IncludeRules.RefuseWhatTheLayersForbid
  COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
          -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/include_rules_scratch -P ${CMAKE_CURRENT_LIST_DIR}/scripts/include_rules_test.cmake)
