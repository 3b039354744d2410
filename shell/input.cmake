# Key bindings, the input driver layers, mouse modes and the camera.
target_sources(zolt_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KeyBindingTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanCodeToAscii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseRange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HashTableInputDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dx9InputDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraController1stPerson.cpp)
