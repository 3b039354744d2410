// The character of a key on a US layout, shifted when either shift bit is
// in the combined code; 0 for keys without one and for codes from 238 up.
#pragma once

#include "core/Types.h"

char scanCodeToAscii(u16 combinedCode);
