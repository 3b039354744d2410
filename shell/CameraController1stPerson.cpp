#include "shell/CameraController1stPerson.h"

#include <cmath>

#include "core/Config.h"

namespace {

// pi/2 in single precision.
constexpr float H = 1.5707963705062866f;
// sin(acos(-1)) is not exactly 0 in float (about -8.7e-8): a direction this
// close to vertical has no yaw of its own.
constexpr float VERTICAL_SINE = 1e-6f;

float clampedAcos(float v) {
    if (v > 1.0f)
        v = 1.0f;
    if (v < -1.0f)
        v = -1.0f;
    return std::acos(v);
}

Vector3 upFor(float yaw, float q) {
    return Vector3(std::sin(yaw) * std::sin(q), std::cos(q), -std::cos(yaw) * std::sin(q));
}

const Config& settings() {
    static const Config defaults;
    return globalConfig ? *globalConfig : defaults;
}

} // namespace

CameraController1stPerson::CameraController1stPerson()
    : camera(nullptr), eyeOffset(0.0f, 0.0f, 0.0f), position(0.0f, 0.0f, 0.0f), direction(1.0f, 0.0f, 0.0f),
      up(0.0f, 1.0f, 0.0f) {
    const int viewDistance = settings().viewDistance;
    camera = new Camera(settings().fieldOfView, viewDistance > 0 ? (u32)viewDistance : 0u);
}

CameraController1stPerson::~CameraController1stPerson() = default;

void CameraController1stPerson::aim() {
    camera->lookAt(position, position + direction, up);
}

void CameraController1stPerson::setAngles(float yaw, float pitch) {
    // Angles come from the mouse position narrowed to float; one that is no
    // number (or too large for a float) would leave the camera aimed nowhere.
    if (!std::isfinite(yaw) || !std::isfinite(pitch))
        return;
    const float p = settings().invertMouse ? H - pitch : pitch + H;
    direction = Vector3(std::sin(yaw) * std::sin(p), std::cos(p), -std::cos(yaw) * std::sin(p));
    up = upFor(yaw, p - H);
    aim();
}

void CameraController1stPerson::setDirection(const Vector3& d) {
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || d.length() <= 1e-5f)
        return;
    Vector3 n = d;
    n.normalize();
    // Rounding puts the acos arguments just past +-1 for many directions
    // (the game's start direction with a pitched step among them).
    const float pitch = clampedAcos(n.y);
    const float s = std::sin(pitch);
    float yaw = 0.0f;
    if (std::fabs(s) >= VERTICAL_SINE) {
        yaw = clampedAcos(-n.z / s);
        if (n.x / s < 0.0f)
            yaw = -yaw;
    }
    direction = n;
    up = upFor(yaw, pitch - H);
    aim();
}

void CameraController1stPerson::getDirection(Vector3& out) {
    out = direction;
}

void CameraController1stPerson::getLookDirection(Vector3& out) {
    out = direction;
}

void CameraController1stPerson::setPosition(const Vector3& p) {
    position = eyeOffset + p;
    aim();
}
