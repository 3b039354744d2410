# One frame of the game, headless at 1024 x 768: demo start view and the
# full-size module's busiest view, game and fly mode.
zolt_add_bench(frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp LIBS zolt_game platform_d3d9)
