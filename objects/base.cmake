target_sources(zolt_world PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ZOLTObject.cpp ${CMAKE_CURRENT_LIST_DIR}/ObjectRegions.cpp)
target_sources(zolt_world PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp)
