// What the input driver's mouse position means: a stack of mouse modes whose
// top is the current one. The view mode turns the first-person view (x yaw,
// y pitch, radians), the cursor mode is a pointer in back-buffer pixels, the
// movement mode is this poll's scaled motion. Switching modes saves the
// position of the mode left and restores that of the mode entered.
#pragma once

#include "core/Array.h"
#include "shell/MouseRange.h"

enum MouseModeType { MOUSE_MODE_VIEW = 0, MOUSE_MODE_CURSOR = 1, MOUSE_MODE_MOVEMENT = 2 };

namespace MouseControl {

class MouseMode {
  public:
    virtual MouseModeType getType() = 0;
    // Fills the range from the settings (and, for the cursor, the back-buffer
    // size at that moment).
    virtual void calculateMouseMovementConfiguration() = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;

    double savedPosition[3];
    MouseRange range;

  protected:
    MouseMode();
    // The instances live to the end of the process.
    ~MouseMode() = default;
};

class ViewMouseMode : public MouseMode {
  public:
    static ViewMouseMode* instance();
    // The stored yaw and pitch the mode resumes from, the pitch kept within
    // the range the mode allows.
    void aimAt(double yaw, double pitch);
    MouseModeType getType() override;
    void calculateMouseMovementConfiguration() override;
    void activate() override;
    void deactivate() override;
};

class CursorMouseMode : public MouseMode {
  public:
    static CursorMouseMode* instance();
    MouseModeType getType() override;
    void calculateMouseMovementConfiguration() override;
    void activate() override;
    void deactivate() override;
};

class MovementMouseMode : public MouseMode {
  public:
    static MovementMouseMode* instance();
    MouseModeType getType() override;
    void calculateMouseMovementConfiguration() override;
    void activate() override;
    void deactivate() override;
};

// Empty until start-up; never empty afterwards. A mode may appear in it
// several times.
extern Array<MouseMode*> modeStack;

// The mouse speed factor: (Config::mouseSpeed + 4) x 0.4 in single precision.
float mouseSpeedFactor();

// Configures the three modes; once, after both drivers exist.
void init();
void pushMode(int type);
// Removes the top unless it is the last mode.
void popMode();
MouseModeType getCurrentModeType();

} // namespace MouseControl
