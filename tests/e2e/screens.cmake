# The real program plays the screen tour of scripts/tour.txt; its pictures are
# read back and checked for texts, contrast, the automap and the F5 switch.
zolt_add_test(zolt_screens_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_e2e_test.cpp
              LIBS zolt_test_program)
target_compile_definitions(zolt_screens_e2e_test PRIVATE ZOLT_TOUR_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/tour.txt"
                                                          ZOLT_TOUR_TALK_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/tour_talk.txt"
                                                          ZOLT_TOUR_TALK_PLACE="${PROJECT_SOURCE_DIR}/scripts/tour_talk_place.stk")
