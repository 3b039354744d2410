// Which handler hears which code, which modifiers count, who listens to
// everything, and whether keys translate to characters and repeat. One table
// at a time is installed in the input driver; the driver only points to it.
#pragma once

#include "core/Array.h"
#include "core/HashTable.h"
#include "core/Types.h"
#include "shell/ButtonCode.h"
#include "shell/ButtonModifier.h"
#include "shell/InputEvent.h"
#include "shell/KeyHandler.h"

class KeyBindingTable {
  public:
    // Mask 0, no listeners, no translation, no repeat (500 ms, then 10/s).
    KeyBindingTable();
    KeyBindingTable(const KeyBindingTable&) = delete;
    KeyBindingTable& operator=(const KeyBindingTable&) = delete;

    // Only the six ButtonModifier bits; anything else is refused and logged.
    bool addModifier(u16 bit);
    // Replaces whatever was bound to exactly this combined code. A code with
    // a modifier bit outside the mask can be bound but never fires.
    bool bind(u16 combinedCode, KeyHandler handler);
    // The same function added twice is called twice.
    void addListener(KeyHandler listener);
    // Mask 0 and no listeners; the bindings stay.
    void clear();

    // The handler bound to a combined code; false when none.
    bool findHandler(u16 combinedCode, KeyHandler& out);

    u16 modifierMask;
    HashTable<u16, KeyHandler> bindings;
    Array<KeyHandler> listeners;
    bool translateAscii;
    bool keyRepeat;
    int repeatRate;  // per second once repeating; 0 or less: no repeat
    u32 repeatDelay; // milliseconds from the press to the first repeat
};
