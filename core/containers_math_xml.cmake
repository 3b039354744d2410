target_sources(zolt_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HashTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MathUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Plane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vector3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XML.cpp)
