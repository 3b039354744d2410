/*
 * Gives the interface's virtual destructor its single definition.
 */
#include "shell/CameraController.h"

CameraController::~CameraController() = default;
