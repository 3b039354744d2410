zolt_add_test(frontend_attack_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/attack_animation_test.cpp LIBS zolt_game)
