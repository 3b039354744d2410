// Shared between the files of the DirectInput face only.
#pragma once

#include "dinput.h"

// The first SDL scancode that produces a DIK code; -1 when none does.
int zoltDinputScancodeOfDik(unsigned dik);
