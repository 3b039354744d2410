target_sources(zolt_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KeyBindingTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanCodeToAscii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseRange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HashTableInputDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dx9InputDriver.cpp)
