// An eye with a look direction and an up vector, the projection parameters,
// and the view matrix, projection matrix and frustum kept from them. Applying
// a camera hands it to the graphics driver and makes it the current one.
#pragma once

#include "core/Math.h"
#include "core/Types.h"

class Camera {
  public:
    // At the origin looking along +x with +y up; the aspect is the back
    // buffer's height / width (0.75 before the driver has a size).
    Camera(float fovY, u32 farPlane);

    // The up vector is normalised but not made perpendicular.
    void lookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    // Moves the eye; direction and up stay.
    void setPosition(const Vector3& p);
    // The driver builds its own matrices from what it is handed here.
    void apply();
    void updateMatrices();

    Vector3 up;
    Vector3 position;
    Vector3 direction;
    Matrix view; // row vectors, translation in the last row
    Matrix projection;
    float fovY;
    float aspect;
    float nearPlane;
    float farPlane;
    Frustum frustum;
};

// The camera applied last, whose position the renderers read; null until
// start-up applies its camera.
extern Camera* globalCurrentCamera;
