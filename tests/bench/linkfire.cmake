# The frame's link work on a level at the format's limits: move triggers
# where the player stands and a chain of traps across the whole level.
zolt_add_bench(linkfire SOURCES ${CMAKE_CURRENT_LIST_DIR}/linkfire_bench.cpp LIBS zolt_game)
