# The include check that every game library's build runs, held to cases
# built in a scratch tree.
add_test(NAME IncludeRules.RefuseWhatTheLayersForbid
  COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
          -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/include_rules_scratch -P ${CMAKE_CURRENT_LIST_DIR}/scripts/include_rules_test.cmake)

# Every engine library is held to its rules: each one's build has its check.
add_test(NAME IncludeRules.EveryEngineLibraryIsChecked
  COMMAND ${CMAKE_COMMAND} -DRULES_DIR=${PROJECT_BINARY_DIR}/include_rules
          "-DLIBRARIES=platform_bridge;platform_win;platform_d3d9;platform_d3dx;platform_dinput;zolt_core;zolt_graphics;zolt_shell;zolt_overlay;zolt_models;zolt_world;zolt_conversation;zolt_frontend;zolt_program"
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/every_library_checked.cmake)
