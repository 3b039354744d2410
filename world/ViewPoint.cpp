#include "world/ViewPoint.h"

#if __has_include("shell/Camera.h")
#include "shell/Camera.h"
#define ZOLT_HAVE_CAMERA 1
#endif

bool currentViewPosition(Vector3* out) {
#ifdef ZOLT_HAVE_CAMERA
    if (!globalCurrentCamera)
        return false;
    *out = globalCurrentCamera->position;
    return true;
#else
    return false;
#endif
}
