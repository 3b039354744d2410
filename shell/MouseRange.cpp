/*
 * Keeps one range per axis and pushes positions back into it. The constructor and validate derive
 * each clamp flag from that axis's limits, and clampPosition then trusts the flags alone. Limits
 * written straight to the fields therefore need a validate call before they take effect, while
 * setLimits copies flags and limits together and needs none.
 */
#include "shell/MouseRange.h"

MouseRange::MouseRange()
    : minX(0), maxX(0), minY(0), maxY(0), minZ(0), maxZ(0), clampX(false), clampY(false), clampZ(false),
      sensitivityX(1.0), sensitivityY(1.0), sensitivityZ(1.0), absolute(false), useSystemCursor(false) {
    validate();
}

namespace {

void validateAxis(double& lo, double& hi, bool& clamp) {
    clamp = true;
    // The negated test also catches NaN limits. Equal limits free the axis too: 5..5 becomes 0..0,
    // unclamped, not pinned at 5.
    if (!(lo < hi)) {
        lo = hi = 0.0;
        clamp = false;
    }
}

void clampAxis(double& v, double lo, double hi) {
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
}

} // namespace

void MouseRange::validate() {
    validateAxis(minX, maxX, clampX);
    validateAxis(minY, maxY, clampY);
    validateAxis(minZ, maxZ, clampZ);
}

Vector3 MouseRange::getSize() const {
    return Vector3((float)(maxX - minX), (float)(maxY - minY), (float)(maxZ - minZ));
}

void MouseRange::setLimits(const MouseRange& other) {
    minX = other.minX;
    maxX = other.maxX;
    minY = other.minY;
    maxY = other.maxY;
    minZ = other.minZ;
    maxZ = other.maxZ;
    clampX = other.clampX;
    clampY = other.clampY;
    clampZ = other.clampZ;
}

void MouseRange::setSensitivity(double x, double y, double z) {
    sensitivityX = x;
    sensitivityY = y;
    sensitivityZ = z;
}

void MouseRange::clampPosition(double position[3]) const {
    if (clampX)
        clampAxis(position[0], minX, maxX);
    if (clampY)
        clampAxis(position[1], minY, maxY);
    if (clampZ)
        clampAxis(position[2], minZ, maxZ);
}
