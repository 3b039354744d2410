/*
 * Keeps a view matrix and a frustum in step with an eye, a direction and an up vector. Moves go
 * through lookAt, which ends in updateMatrices; code that writes the public fields directly must
 * call that itself. The projection is built once, in the constructor, and apply passes the
 * parameters on to the driver.
 */
#include "shell/Camera.h"

#include "graphics/GfxDriver.h"

Camera* globalCurrentCamera = nullptr;

Camera::Camera(float fovY, u32 farPlane)
    : up(0.0f, 1.0f, 0.0f), position(0.0f, 0.0f, 0.0f), direction(1.0f, 0.0f, 0.0f), fovY(fovY),
      aspect(0.75f), nearPlane(10.0f), farPlane((float)farPlane) {
    // A driver that has no back buffer yet would give 0/0.
    if (globalGfxDriver && globalGfxDriver->width > 0 && globalGfxDriver->height > 0)
        aspect = (float)globalGfxDriver->height / (float)globalGfxDriver->width;
    // Must precede updateMatrices, which multiplies by the projection. The member is named with
    // this-> because the integer parameter hides it.
    Matrix::makePerspective(projection, fovY, aspect, nearPlane, this->farPlane);
    updateMatrices();
}

void Camera::lookAt(const Vector3& eye, const Vector3& target, const Vector3& newUp) {
    position = eye;
    direction = target - eye;
    direction.normalize();
    up = newUp;
    up.normalize();
    updateMatrices();
}

void Camera::setPosition(const Vector3& p) {
    lookAt(p, p + direction, up);
}

void Camera::apply() {
    if (globalGfxDriver) {
        globalGfxDriver->setPerspective(fovY, aspect, nearPlane, farPlane);
        globalGfxDriver->setViewLookAt(position, position + direction, up);
    }
    // Keeps the pointer, not a copy: the camera must stay alive while it is current.
    globalCurrentCamera = this;
}

void Camera::updateMatrices() {
    Vector3 right = cross(up, direction);
    // Past the vertical the up vector points down; keep the view's handedness.
    if (up.y < 0.0f)
        right = -right;
    view = Matrix();
    view.m[0][0] = right.x;
    view.m[0][1] = up.x;
    view.m[0][2] = direction.x;
    view.m[0][3] = 0.0f;
    view.m[1][0] = right.y;
    view.m[1][1] = up.y;
    view.m[1][2] = direction.y;
    view.m[1][3] = 0.0f;
    view.m[2][0] = right.z;
    view.m[2][1] = up.z;
    view.m[2][2] = direction.z;
    view.m[2][3] = 0.0f;
    // Moves the eye to the origin: from (5,0,0) looking along +x, the point (15,0,0) gets depth 15
    // - 5 = 10.
    view.m[3][0] = -dot(right, position);
    view.m[3][1] = -dot(up, position);
    view.m[3][2] = -dot(direction, position);
    view.m[3][3] = 1.0f;
    frustum.fromMatrix(view * projection);
}
