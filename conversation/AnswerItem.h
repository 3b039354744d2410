// One answer of a conversation menu. The machine builds a fresh list of them
// for each menu and hands it to the front end, which owns the list and its
// items from then on.
#pragma once

#include <string>

#include "core/Types.h"

struct AnswerItem {
    std::string text; // already substituted
    u16 value = 0;    // goes into the machine's result register when chosen
};
