// The player's camera controller: aims its own camera from yaw and pitch or
// from a direction, and keeps the eye at the followed position plus an
// offset. It never applies the camera; its owner does.
#pragma once

#include "shell/Camera.h"
#include "shell/CameraController.h"

class CameraController1stPerson : public CameraController {
  public:
    // Makes its camera from Config::fieldOfView and Config::viewDistance.
    CameraController1stPerson();
    // The camera is left alive: others may still point to it.
    ~CameraController1stPerson() override;

    // Directions of no length or with non-finite parts are ignored.
    void setDirection(const Vector3& d) override;
    void getDirection(Vector3& out) override;
    // Angles that are not finite are ignored, as unusable directions are.
    void setAngles(float yaw, float pitch) override;
    void setPosition(const Vector3& p) override;
    void getLookDirection(Vector3& out) override;

    Camera* camera;
    Vector3 eyeOffset;
    Vector3 position;
    Vector3 direction;
    Vector3 up;

  private:
    void aim();
};
