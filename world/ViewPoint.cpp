/*
 * Copies the current camera's position out; without a camera, the output stays untouched.
 */
#include "world/ViewPoint.h"

#include "shell/Camera.h"

bool currentViewPosition(Vector3* out) {
    if (!globalCurrentCamera)
        return false;
    *out = globalCurrentCamera->position;
    return true;
}
