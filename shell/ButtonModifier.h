// Bits added to a ButtonCode while a modifier key is held, when the installed
// binding table honours them. Bits 0x100 and 0x200 are never used.
#pragma once

#include "core/Types.h"

enum ButtonModifier : u16 {
    MODIFIER_LCTRL = 0x400,   // DIK 29
    MODIFIER_RCTRL = 0x800,   // DIK 157
    MODIFIER_LSHIFT = 0x1000, // DIK 42
    MODIFIER_RSHIFT = 0x2000, // DIK 54
    MODIFIER_LALT = 0x4000,   // DIK 56
    MODIFIER_RALT = 0x8000    // DIK 184
};

constexpr u16 MODIFIER_ALL =
    MODIFIER_LCTRL | MODIFIER_RCTRL | MODIFIER_LSHIFT | MODIFIER_RSHIFT | MODIFIER_LALT | MODIFIER_RALT;
