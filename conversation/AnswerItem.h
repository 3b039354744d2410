// One answer of a conversation menu. The machine builds a fresh list of them
// for each menu and hands it to the front end, which owns the list and its
// items from then on.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"

struct AnswerItem {
    std::string text; // already substituted
    u16 value = 0;    // goes into the machine's result register when chosen
};

// Whoever owns a menu ends it with this: the items, then the list (null is
// nothing to free).
inline void freeAnswerMenu(Array<AnswerItem*>* menu) {
    if (!menu)
        return;
    for (int i = 0; i < menu->count; ++i)
        delete (*menu)[i];
    delete menu;
}
