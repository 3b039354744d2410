/*
 * Keeps the stack of mouse modes and hands the driver the range and position of the mode on top.
 * Each mode is a single shared object, so pushing it again adds only another pointer and its saved
 * position is common to all its entries. pushMode and popMode call deactivate and activate only
 * when the type on top changes. init must fill the ranges before the first push, because activate
 * passes on the range as it stands.
 */
#include "shell/MouseControl.h"

#include <algorithm>

#include "core/Config.h"
#include "core/Log.h"
#include "core/MathUtils.h"
#include "graphics/GfxDriver.h"
#include "shell/InputInterface.h"

namespace MouseControl {

Array<MouseMode*> modeStack;

namespace {

// The single-precision pi/2, less 0.15: the view stops short of straight up
// and down.
constexpr double PITCH_LIMIT = (double)1.5707963705062866f - 0.15;

// Falls back to a default Config while no global one exists, so callers need no null check.
const Config& settings() {
    static const Config defaults;
    return globalConfig ? *globalConfig : defaults;
}

void handRangeAndPosition(MouseMode& mode, const double position[3]) {
    if (!globalInputDriver)
        return;
    // Installing the range clamps the position left by the previous mode; the new mode's own
    // position then replaces it. The driver keeps a pointer to mode.range, so later changes to the
    // range take effect without another call.
    globalInputDriver->setMouseRange(&mode.range, 0);
    globalInputDriver->setMousePosition(position);
}

void savePosition(MouseMode& mode) {
    if (globalInputDriver)
        globalInputDriver->getMousePosition(mode.savedPosition);
}

MouseMode* modeOfType(int type) {
    switch (type) {
    case MOUSE_MODE_VIEW:
        return ViewMouseMode::instance();
    case MOUSE_MODE_CURSOR:
        return CursorMouseMode::instance();
    case MOUSE_MODE_MOVEMENT:
        return MovementMouseMode::instance();
    default:
        return nullptr;
    }
}

} // namespace

MouseMode::MouseMode() {
    savedPosition[0] = savedPosition[1] = savedPosition[2] = 0.0;
}

// A mouseSpeed of 5 gives (5 + 4) * 0.4 = 3.6, and 0 still gives 1.6, so the lowest setting does
// not stop the mouse.
float mouseSpeedFactor() {
    return ((float)settings().mouseSpeed + 4.0f) * 0.4f;
}

// --- view ------------------------------------------------------------------------

void ViewMouseMode::aimAt(double yaw, double pitch) {
    // Changes only the stored copy: the driver gets it at the next activate, and a deactivate
    // before that overwrites it.
    savedPosition[0] = yaw;
    savedPosition[1] = clamp(-PITCH_LIMIT, PITCH_LIMIT, pitch);
}

ViewMouseMode* ViewMouseMode::instance() {
    static ViewMouseMode* mode = new ViewMouseMode();
    return mode;
}

MouseModeType ViewMouseMode::getType() {
    return MOUSE_MODE_VIEW;
}

void ViewMouseMode::calculateMouseMovementConfiguration() {
    logLine("ViewMouseMode::calculateMouseMovementConfiguration()");
    const float s = mouseSpeedFactor();
    range.minX = range.maxX = 0.0;
    range.minY = -PITCH_LIMIT;
    range.maxY = PITCH_LIMIT;
    range.minZ = range.maxZ = 0.0;
    range.validate();
    // Radians per unit of motion: at a speed factor of 3.6, 100 units along x turn the yaw by
    // -0.36.
    range.setSensitivity(-0.001 * s, 0.001 * s, 0.0);
    range.absolute = false;
    range.useSystemCursor = false;
}

void ViewMouseMode::activate() {
    handRangeAndPosition(*this, savedPosition);
}

void ViewMouseMode::deactivate() {
    savePosition(*this);
}

// --- cursor ----------------------------------------------------------------------

CursorMouseMode* CursorMouseMode::instance() {
    static CursorMouseMode* mode = new CursorMouseMode();
    return mode;
}

MouseModeType CursorMouseMode::getType() {
    return MOUSE_MODE_CURSOR;
}

void CursorMouseMode::calculateMouseMovementConfiguration() {
    range.minX = 0.0;
    // The size is read once, so a new back-buffer size needs another call. Without a graphics
    // driver the range has no extent.
    range.maxX = globalGfxDriver ? (double)globalGfxDriver->width : 0.0;
    range.minY = 0.0;
    range.maxY = globalGfxDriver ? (double)globalGfxDriver->height : 0.0;
    range.minZ = range.maxZ = 0.0;
    range.validate();
    range.setSensitivity(1.0, 1.0, 1.0);
    range.absolute = false;
    range.useSystemCursor = true;
}

void CursorMouseMode::activate() {
    handRangeAndPosition(*this, savedPosition);
    // The drawn cursor is moved to the restored position, cut to whole pixels, so that it agrees
    // with the driver's.
    if (settings().hardwareCursor && globalGfxDriver) {
        globalGfxDriver->showCursor(true);
        globalGfxDriver->setCursorPosition((int)savedPosition[0], (int)savedPosition[1]);
    }
}

void CursorMouseMode::deactivate() {
    savePosition(*this);
    // Hides the cursor whatever the setting says now, which covers a setting switched off while
    // the cursor was showing.
    if (globalGfxDriver)
        globalGfxDriver->showCursor(false);
}

// --- movement --------------------------------------------------------------------

MovementMouseMode* MovementMouseMode::instance() {
    static MovementMouseMode* mode = new MovementMouseMode();
    return mode;
}

MouseModeType MovementMouseMode::getType() {
    return MOUSE_MODE_MOVEMENT;
}

void MovementMouseMode::calculateMouseMovementConfiguration() {
    const float s = mouseSpeedFactor();
    range.minX = range.maxX = range.minY = range.maxY = range.minZ = range.maxZ = 0.0;
    range.validate();
    range.setSensitivity(-(double)s, (double)s, (double)s);
    // Absolute: each motion replaces the position instead of adding to it.
    range.absolute = true;
    range.useSystemCursor = false;
}

void MovementMouseMode::activate() {
    // Starts from zero, so the position left by the previous mode is not taken for motion.
    const double origin[3] = {0.0, 0.0, 0.0};
    handRangeAndPosition(*this, origin);
}

// Nothing to save, as activate starts from zero each time.
void MovementMouseMode::deactivate() {}

// --- the stack -------------------------------------------------------------------

void init() {
    ViewMouseMode::instance()->calculateMouseMovementConfiguration();
    CursorMouseMode::instance()->calculateMouseMovementConfiguration();
    MovementMouseMode::instance()->calculateMouseMovementConfiguration();
}

void pushMode(int type) {
    MouseMode* mode = modeOfType(type);
    if (!mode) {
        logLine("WARNING: MouseControl::pushMode - unknown mode type %d", type);
        return;
    }
    if (type == MOUSE_MODE_VIEW)
        logLine("MouseControl::pushMode - pushing VIEW");
    if (modeStack.count == 0) {
        logLine("empty stack, activating new mode");
        mode->activate();
    } else if (modeStack.back()->getType() != mode->getType()) {
        logLine("MouseControl::pushMode - switching to new type");
        // The old mode must save first: both share the driver's one position, and after activate
        // it would store the new mode's position as its own.
        modeStack.back()->deactivate();
        mode->activate();
    } else {
        logLine("MouseControl::pushMode - just pushing, no change");
    }
    modeStack.add(mode);
}

void popMode() {
    if (modeStack.count <= 1) {
        logLine("WARNING: MouseControl - trying to pop last mode");
        return;
    }
    MouseMode* removed = modeStack.back();
    modeStack.popBack();
    MouseMode* top = modeStack.back();
    // With view, cursor, cursor on the stack, the first pop changes nothing for the driver; the
    // second saves the cursor position and brings back the view's.
    if (top->getType() != removed->getType()) {
        removed->deactivate();
        top->activate();
    }
}

MouseModeType getCurrentModeType() {
    // Only before start-up is the stack empty; the view is the first mode.
    if (modeStack.count == 0)
        return MOUSE_MODE_VIEW;
    return modeStack.back()->getType();
}

} // namespace MouseControl
