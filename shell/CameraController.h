// Something that aims a camera from a direction or from view angles and
// follows a position.
#pragma once

#include "core/Math.h"

class CameraController {
  public:
    virtual ~CameraController();
    virtual void setDirection(const Vector3& d) = 0;
    virtual void getDirection(Vector3& out) = 0;
    // Yaw and pitch in radians (the view mode's mouse position).
    virtual void setAngles(float yaw, float pitch) = 0;
    virtual void setPosition(const Vector3& p) = 0;
    virtual void getLookDirection(Vector3& out) = 0;
};
