/*
 * Stores what the input driver consults on each dispatch: handlers by combined code, the mask of
 * honoured modifiers, and the listeners. Modifiers outside the mask are stripped before the
 * lookup.
 */
#include "shell/KeyBindingTable.h"

#include "core/Log.h"

KeyBindingTable::KeyBindingTable()
    : modifierMask(0), bindings(101), translateAscii(false), keyRepeat(false), repeatRate(10),
      repeatDelay(500) {
    clear();
}

bool KeyBindingTable::addModifier(u16 bit) {
    switch (bit) {
    case MODIFIER_LCTRL:
    case MODIFIER_RCTRL:
    case MODIFIER_LSHIFT:
    case MODIFIER_RSHIFT:
    case MODIFIER_LALT:
    case MODIFIER_RALT:
        break;
    default:
        logLine("ERROR: Cannot add unknown modifier %d", bit);
        return false;
    }
    // Enabling a modifier twice is only a warning and still counts as success.
    if (modifierMask & bit) {
        logLine("WARNING: Modifier %d was already enabled.", bit);
        return true;
    }
    modifierMask = (u16)(modifierMask | bit);
    return true;
}

bool KeyBindingTable::bind(u16 combinedCode, KeyHandler handler) {
    // Removing first makes room for the new handler. If the insert then fails, the code is left
    // with no binding.
    bindings.remove(combinedCode);
    if (!bindings.insert(combinedCode, handler)) {
        logLine("Error: Failed binding keyboard button %d. (HashTable returned error)", combinedCode);
        return false;
    }
    return true;
}

void KeyBindingTable::addListener(KeyHandler listener) {
    listeners.add(listener);
}

// Also leaves the translation and repeat settings as they are.
void KeyBindingTable::clear() {
    modifierMask = 0;
    listeners.clear();
}

bool KeyBindingTable::findHandler(u16 combinedCode, KeyHandler& out) {
    return bindings.find(combinedCode, out);
}
