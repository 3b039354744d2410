// Limits, clamping, sensitivity and mode flags that a mouse mode hands to the
// input driver, which applies them to every poll's motion.
#pragma once

#include "core/Math.h"

class MouseRange {
  public:
    // All limits 0 (so nothing is clamped), sensitivities 1, flags off.
    MouseRange();

    // Every axis is clamped unless its min is not below its max; such an
    // axis gets the limits 0..0 and is left free.
    void validate();
    Vector3 getSize() const;
    // The six limits and the three clamp flags.
    void setLimits(const MouseRange& other);
    void setSensitivity(double x, double y, double z);
    void clampPosition(double position[3]) const;

    double minX, maxX, minY, maxY, minZ, maxZ;
    bool clampX, clampY, clampZ;
    double sensitivityX, sensitivityY, sensitivityZ;
    bool absolute;        // the position is this poll's scaled motion
    bool useSystemCursor; // follow the Windows cursor with the hardware cursor on
};
