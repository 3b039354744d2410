// What a key handler or listener is told about one press or release. Built
// on the stack for each dispatch: valid only during the call.
#pragma once

#include "core/Types.h"

struct InputEvent {
    u16 code;      // ButtonCode plus the honoured modifier bits held now
    u32 timeStamp; // milliseconds: the device record's, or the repeat's time
    bool down;
    double mouseX, mouseY, mouseZ; // meaning set by the current mouse mode
    u32 userData;                  // as given to poll or releaseAll; 0 for repeats
    char ascii;                    // translated character, or 0
};
