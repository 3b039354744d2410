// The input driver as every client sees it through globalInputDriver: device
// acquisition, the once-a-frame poll that runs the installed bindings, button
// state and the mouse position.
#pragma once

#include "core/Math.h"
#include "core/Types.h"

class KeyBindingTable;
class MouseRange;

class InputInterface {
  public:
    virtual ~InputInterface();
    virtual void reset() = 0;
    virtual bool acquireKeyboard() = 0;
    virtual bool acquireMouse() = 0;
    virtual bool unacquireKeyboard() = 0;
    virtual bool unacquireMouse() = 0;
    // Reads both devices and dispatches their records to the installed table;
    // handlers and listeners run inside.
    virtual bool poll(u32 userData) = 0;
    virtual void setMouseRange(MouseRange* range, u32 unused) = 0;
    virtual MouseRange* getMouseRange() = 0;
    // Releases what is held through the old table, forgets all button state,
    // then installs the new table.
    virtual void setBindings(KeyBindingTable* table, u32 userData) = 0;
    virtual KeyBindingTable* getBindings() = 0;
    virtual void releaseAll(u32 userData) = 0;
    virtual bool isDown(u16 code) = 0;
    // Whether the code was pressed since the last ask.
    virtual bool wasPressed(u16 code) = 0;
    virtual double* getMousePosition(double out[3]) = 0;
    // Not clamped; an axis that is not finite becomes 0.
    virtual void setMousePosition(const double position[3]) = 0;
    // The view-space direction under the mouse for the given projection.
    virtual Vector3* getPickRay(Vector3* out, const Matrix* projection) = 0;
};

// The one input driver, set by start-up; deleted by WinMain.
extern InputInterface* globalInputDriver;
